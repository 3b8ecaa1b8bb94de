// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Line-oriented text files as the two data files use them.
//
// Reading: a text line runs to the next CR or LF or the end of the file; the line
// end (CR, CR LF or a lone LF) is skipped. A byte 26 (Ctrl-Z) ends the file.
// Number lines skip every byte of 32 or less, across line ends, read the run of
// bytes above 32, then skip the rest of their line. The file is read in chunks,
// only as far as its lines are asked for, so what follows the lines a reader
// uses costs neither time nor memory; a line itself is read whole, whatever its
// length.
//
// Writing: lines end with CR LF. The new content goes to an unnamed temporary
// file in the target's folder, which takes the target's place only once
// everything is written and flushed, so a failed save never damages the old
// file and a save killed part-way leaves nothing behind. Where the file system
// has no unnamed files, and for the moment between linking the new file in and
// renaming it over the target, the new content lies under the name
// "<target>.kovra-new"; the next save of the target removes such a leftover.
//
// Links: a file name that is a symbolic link is followed only to a plain file
// inside the file's folder or a folder below it; the kernel checks each step
// (openat2 with RESOLVE_BENEATH), and where it cannot, no link is followed. A
// link that leads out of the folder, or whose target is missing, counts as a
// file that cannot be opened or created. Saving through a link inside the
// folder replaces the file it leads to, in that file's own folder, and keeps
// the link.
//
// Locks: a save holds an exclusive lock on the file it replaces, from before it
// reads the lines it keeps until the new file is in place, so that two programs
// saving one file at once take turns and the later one keeps the earlier one's
// lines. A save that finds the lock held waits for it (see LockWait). Reading
// takes no lock: a save never changes the old file, it puts a whole new one in
// its place, so a reader sees either the old file or the new one, whole, and
// never waits for a save. A file system that cannot lock (no lock daemon, a
// network file system without lock support) is replaced without the lock.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// The system calls through which text files lock, read and write, replaceable so
// that tests can make them fail or slow them down as file systems and disks do.
// The base class makes the real calls.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    // flock(fd, operation): 0 once locked, otherwise the error number.
    virtual int Lock(int fd, int operation);
    // read(fd, buffer, size): the number of bytes read, or -1 with errno set.
    virtual ssize_t Read(int fd, void* buffer, std::size_t size);
    // write(fd, buffer, size): the number of bytes written, or -1 with errno set.
    virtual ssize_t Write(int fd, const void* buffer, std::size_t size);
    // openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode): an unnamed
    // file in the folder, or -1 with errno set (EOPNOTSUPP where the file
    // system has none).
    virtual int OpenUnnamed(int folderFd, mode_t mode);
    // fsync(fd): 0 once the file's content is on disk, otherwise the error number.
    virtual int Sync(int fd);
};

// Installs calls (not owned) and returns the previous ones; nullptr restores the
// real calls.
FileCalls* SetFileCalls(FileCalls* calls);

// How a save waits while another program is saving the same file: it tries the
// lock again every kRetry until Limit() has passed, and then gives up. Started()
// and Finished() frame each wait, so that the user can be shown that the
// program is busy; Pausing() comes before each pause. The base class only
// waits; the GUI installs one that shows it.
class LockWait {
public:
    static constexpr std::chrono::milliseconds kLimit{5000};
    static constexpr std::chrono::milliseconds kRetry{20};
    virtual ~LockWait() = default;
    virtual std::chrono::milliseconds Limit() const { return kLimit; }
    virtual void Started() {}
    virtual void Pausing() {}
    virtual void Finished() {}
};

// Installs wait (not owned) and returns the previous one; nullptr restores the
// plain wait.
LockWait* SetLockWait(LockWait* wait);

// Which file a name showed at one moment, and which content: every replacement
// and every write gives a different stamp. A default stamp stands for no file.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Why a file could not be opened for reading.
enum class OpenFailure {
    Missing,      // there is no file of that name
    Unavailable,  // it exists but cannot be read: no permission, not a plain file
};

class TextFileReader {
public:
    static constexpr std::size_t kChunkSize = 4096;

    // Opens the file for reading; nothing when it cannot be opened, with the
    // reason in *failure when it is given.
    static std::optional<TextFileReader> Open(const std::string& path,
                                              OpenFailure* failure = nullptr);
    // Reads content as a file's bytes, handed to the line reader chunkSize bytes
    // at a time as a file's are.
    explicit TextFileReader(std::string content, std::size_t chunkSize = kChunkSize);
    TextFileReader(TextFileReader&& other) noexcept;
    TextFileReader& operator=(TextFileReader&&) = delete;
    ~TextFileReader();

    // The file as it was opened; a default stamp for the in-memory form.
    const FileStamp& Stamp() const { return stamp_; }

    // The next text line; at the end of the file, the empty text. EInOutError on
    // a read error, the lines before it having been read.
    std::string ReadLine();
    // The next number's text, at most maxLength bytes, with the rest of its line
    // skipped; at the end of the file, the empty text. EInOutError on a read error.
    std::string ReadNumber(std::size_t maxLength);

private:
    friend class TextFileWriter;
    explicit TextFileReader(int fd);
    // Makes at least one unread byte available unless the file has ended.
    bool Fill();
    // The next byte without reading past it, or -1 at the end of the file.
    int Peek();
    void SkipRestOfLine();
    void SkipLineEnd();

    int fd_ = -1;          // the open file, or -1 for the in-memory form
    std::string content_;  // the in-memory form's bytes
    std::size_t contentPos_ = 0;
    std::size_t chunkSize_ = kChunkSize;
    std::string buffer_;  // the chunk being read, consumed up to pos_
    std::size_t pos_ = 0;
    bool ended_ = false;  // the end of the file or a Ctrl-Z was reached
    FileStamp stamp_;
};

// Number syntax of the data files; both throw EInOutError "Invalid numeric input".
// The empty text (end of file) reads as 0.
long double ParseFileReal(std::string_view text);
// An optional sign and decimal digits, or "$" and hexadecimal digits; the value
// must fit a signed 32-bit integer.
std::int32_t ParseFileInteger(std::string_view text);

class TextFileWriter {
public:
    // Prepares to replace the file at path; nothing when it cannot be written:
    // a missing or read-only folder, a target no one may write, a target that
    // another process still holds for writing once LockWait's limit has
    // passed, or a link that leads out of the folder or nowhere. The writer
    // holds its exclusive lock on the target until it is committed or dropped.
    static std::optional<TextFileWriter> Create(const std::string& path);
    TextFileWriter(TextFileWriter&& other) noexcept;
    TextFileWriter& operator=(TextFileWriter&&) = delete;
    ~TextFileWriter();  // a writer that was not committed leaves the target as it was

    // The file that the writer replaces, as it is now, under the writer's lock; a
    // default stamp when there is none yet.
    const FileStamp& Found() const { return found_; }
    // Reads that file, for the lines a save keeps; nothing when there is none or
    // it cannot be read.
    std::optional<TextFileReader> ReadFound() const;

    // Writes text followed by CR LF; EInOutError on an output error. Text that
    // holds a CR, an LF or a Ctrl-Z would not read back as one line: it is
    // refused with EInOutError, nothing of it is written and the save is given
    // up, leaving the target as it was.
    void WriteLine(std::string_view text);
    // Flushes the new content to disk and puts it in the target's place; the
    // stamp of the new file. EInOutError on failure, the target then being left
    // as it was.
    FileStamp Commit();

private:
    TextFileWriter() = default;
    void Discard() noexcept;
    // Links the new content under name in the target's folder; 0 or the error.
    int Link(const std::string& name) const;
    // Puts the written, flushed content in the target's place; 0 or the error.
    int PutInPlace();

    int folderFd_ = -1;   // the folder the target lies in
    std::string name_;    // the target's name in that folder
    int fd_ = -1;         // the new content
    bool named_ = false;  // the new content lies under the leftover name
    int lockFd_ = -1;
    FileStamp found_;
};

}  // namespace kovra
