// SPDX-License-Identifier: GPL-3.0-or-later
// The save of the rates file when another program wrote it meanwhile, on
// arbitrary files and changes, through the real files of a temporary folder:
// this run reads an old file, changes some lines, another writer puts a foreign
// file in its place, and this run saves. The saved file must be twelve lines,
// each ending in CR LF and holding no line end and no Ctrl-Z; each line is this
// run's change where it changed the line, otherwise the foreign file's line
// (the old file's when there was no other writer); with no line changed, the
// foreign file stays byte for byte. A change that cannot be one line is refused
// and leaves the file on disk as it was.
//
// The input: two bytes whose low twelve bits say which lines this run changed
// and whose top bit says whether another writer came; then the old file, this
// run's changed texts and the foreign file, separated by bytes 0; the changed
// texts, one per changed line in order, are separated by bytes 1.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "nazioni/rates_file.h"
#include "platform/exceptions.h"
#include "platform/textfile.h"

namespace {

using namespace kovra;
using fuzz::Require;

// Flushing to disk adds nothing to what is checked and would only slow the runs.
class NoFlush : public FileCalls {
public:
    int Sync(int) override { return 0; }
};

// A folder of its own, in memory where the system has one, for the whole run.
class TemporaryFolder {
public:
    TemporaryFolder() {
        path = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        path += "/kovra-merge-XXXXXX";
        Require(mkdtemp(path.data()) != nullptr, "a temporary folder");
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::string path;
};

const std::string& Folder() {
    static const TemporaryFolder folder;
    return folder.path;
}

std::string Path(const char* name) {
    return Folder() + "/" + name;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes bytes to a new file and puts it in the rates file's place, as another
// program's save does.
void PutInPlace(std::string_view bytes) {
    const std::string fresh = Path("fresh");
    std::ofstream(fresh, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::rename(fresh, Path(kRatesFileName));
}

RateTexts Read(std::string_view bytes) {
    TextFileReader reader{std::string(bytes)};
    RateTexts texts;
    ReadRates(reader, texts);
    return texts;
}

// Cuts text at the first byte separator: the part before it, and text becomes
// the rest (nothing when there was no separator).
std::string_view Cut(std::string_view& text, char separator) {
    const std::size_t at = text.find(separator);
    const std::string_view part = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    return part;
}

bool HoldsOneLine(std::string_view text) {
    return text.find_first_of("\r\n\x1a") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static NoFlush noFlush;
    SetFileCalls(&noFlush);
    const unsigned flags = data[0] | (data[1] << 8);
    const bool foreignWriter = (flags & 0x8000) != 0;
    ChangedLines changed{};
    for (std::size_t line = 0; line < kRatesLineCount; ++line)
        changed[line] = (flags >> line & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string_view oldBytes = Cut(rest, '\0');
    std::string_view changes = Cut(rest, '\0');
    const std::string_view foreignBytes = rest;

    const std::string path = Path(kRatesFileName);
    PutInPlace(oldBytes);
    RateTexts texts;
    FileStamp seen;
    Require(!LoadRatesFile(path, texts, &seen), "the old file loads");
    const RateTexts old = texts;
    bool oneLineEach = true;
    for (std::size_t line = 0; line < kRatesLineCount; ++line) {
        if (changed[line]) {
            texts[line] = std::string(Cut(changes, '\1'));
            oneLineEach = oneLineEach && HoldsOneLine(texts[line]);
        }
    }
    if (foreignWriter)
        PutInPlace(foreignBytes);
    const std::string before = ReadBytes(path);
    const RateTexts foreign = foreignWriter ? Read(foreignBytes) : old;

    bool saved = false;
    try {
        saved = SaveRatesFile(path, texts, changed, seen).has_value();
        Require(saved, "the file can be saved");
    } catch (const EInOutError&) {
        Require(!oneLineEach, "only a change that is not one line is refused");
        Require(ReadBytes(path) == before, "a refused save leaves the file as it was");
    }
    if (saved) {
        const std::string after = ReadBytes(path);
        const bool anyChanged = std::find(changed.begin(), changed.end(), true) != changed.end();
        if (foreignWriter && !anyChanged) {
            Require(after == before, "with no line changed the foreign file stays");
        } else {
            const RateTexts lines = Read(after);
            std::string wellFormed;
            for (std::size_t line = 0; line < kRatesLineCount; ++line) {
                Require(HoldsOneLine(lines[line]), "each line holds no line end and no Ctrl-Z");
                Require(lines[line] == texts[line] || lines[line] == foreign[line] ||
                            lines[line] == old[line],
                        "each line is this run's, the other writer's or the old text");
                Require(lines[line] == (changed[line] ? texts[line] : foreign[line]),
                        "a changed line is this run's, any other the other writer's");
                wellFormed += lines[line] + "\r\n";
            }
            Require(after == wellFormed, "twelve lines, each ending in CR LF");
        }
    }
    std::filesystem::remove(path);
    Require(std::filesystem::is_empty(Folder()), "nothing left behind");
    SetFileCalls(nullptr);
    return 0;
}
