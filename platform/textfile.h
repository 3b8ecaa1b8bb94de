// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Line-oriented text files as the two data files use them.
//
// Reading: a text line runs to the next CR or LF or the end of the file; the line
// end (CR, CR LF or a lone LF) is skipped. A byte 26 (Ctrl-Z) ends the file.
// Number lines skip every byte of 32 or less, across line ends, read the run of
// bytes above 32, then skip the rest of their line.
//
// Writing: lines end with CR LF. The new content goes to a temporary file beside
// the target, which replaces the target only once everything is written and
// flushed, so a failed save never damages the old file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

class TextFileReader {
public:
    // Reads the whole file; nothing when it cannot be opened or another
    // process holds it for writing.
    static std::optional<TextFileReader> Open(const std::string& path);
    explicit TextFileReader(std::string content);

    // The next text line; at the end of the file, the empty text.
    std::string ReadLine();
    // The next number's text, at most maxLength bytes, with the rest of its line
    // skipped; at the end of the file, the empty text.
    std::string ReadNumber(std::size_t maxLength);
    bool AtEnd() const { return pos_ >= end_; }

private:
    void SkipLineEnd();

    std::string content_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;  // position of the first Ctrl-Z, or the size
};

// Number syntax of the data files; both throw EInOutError "Invalid numeric input".
// The empty text (end of file) reads as 0.
long double ParseFileReal(std::string_view text);
std::int32_t ParseFileInteger(std::string_view text);

class TextFileWriter {
public:
    // Prepares to replace the file at path; nothing when it cannot be written:
    // a missing or read-only folder, a target no one may write, or a target
    // that another process holds for writing.
    static std::optional<TextFileWriter> Create(const std::string& path);
    TextFileWriter(TextFileWriter&& other) noexcept;
    TextFileWriter& operator=(TextFileWriter&&) = delete;
    ~TextFileWriter();  // a writer that was not committed removes its temporary file

    // Writes text followed by CR LF; EInOutError on an output error.
    void WriteLine(std::string_view text);
    // Flushes the temporary file to disk and renames it over the target;
    // EInOutError on failure, the target then being left as it was.
    void Commit();

private:
    TextFileWriter(std::string path, std::string tempPath, int fd, int lockFd);
    void Discard() noexcept;

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    int lockFd_ = -1;
};

}  // namespace kovra
