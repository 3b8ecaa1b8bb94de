// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/exceptions.h"
#include "platform/replaceable.h"

namespace kovra {

namespace {

constexpr char kCtrlZ = 26;

Replaceable<FileCalls>& Calls() {
    static FileCalls realCalls;
    static Replaceable<FileCalls> calls(realCalls);
    return calls;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A file or folder whose permission bits let no one write it is read-only for
// every user, root included, as a read-only attribute would be.
bool NobodyMayWrite(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

enum class LockResult { Locked, HeldByAnother, NotSupported };

// Takes an advisory lock that tells other processes (and other instances of the
// program) that the file is being read or written. Only a lock that one of them
// holds counts: any other failure (ENOLCK without a lock daemon, EBADF,
// EOPNOTSUPP or EINVAL where the file system cannot lock) leaves the file
// usable without the lock.
LockResult TryLock(int fd, int operation) {
    for (;;) {
        const int error = Calls()->Lock(fd, operation | LOCK_NB);
        if (error == 0)
            return LockResult::Locked;
        if (error == EWOULDBLOCK)
            return LockResult::HeldByAnother;
        if (error != EINTR)
            return LockResult::NotSupported;
    }
}

// An optional "+" or "-"; at least one character must follow it.
bool ReadSign(std::string_view text, std::size_t& i) {
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i == text.size())
        throw EInOutError::InvalidNumericInput();
    return negative;
}

}  // namespace

// --- System calls ------------------------------------------------------------

int FileCalls::Lock(int fd, int operation) {
    return flock(fd, operation) == 0 ? 0 : errno;
}

ssize_t FileCalls::Read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

FileCalls* SetFileCalls(FileCalls* calls) {
    return Calls().Replace(calls);
}

// --- Reading -----------------------------------------------------------------

std::optional<TextFileReader> TextFileReader::Open(const std::string& path, OpenFailure* failure) {
    const auto fail = [failure](OpenFailure why) {
        if (failure != nullptr)
            *failure = why;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer; it is
    // refused below like anything else that is not a plain file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT ? OpenFailure::Missing : OpenFailure::Unavailable);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        TryLock(fd, LOCK_SH) == LockResult::HeldByAnother) {
        ::close(fd);
        return fail(OpenFailure::Unavailable);
    }
    // A plain file is read with ordinary, waiting reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return TextFileReader(fd);
}

TextFileReader::TextFileReader(int fd) : fd_(fd) {}

TextFileReader::TextFileReader(std::string content, std::size_t chunkSize)
    : content_(std::move(content)), chunkSize_(chunkSize > 0 ? chunkSize : 1) {}

TextFileReader::TextFileReader(TextFileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      content_(std::move(other.content_)),
      contentPos_(other.contentPos_),
      chunkSize_(other.chunkSize_),
      buffer_(std::move(other.buffer_)),
      pos_(other.pos_),
      ended_(other.ended_) {}

TextFileReader::~TextFileReader() {
    if (fd_ >= 0)
        ::close(fd_);  // drops the shared lock
}

bool TextFileReader::Fill() {
    if (pos_ < buffer_.size())
        return true;
    buffer_.clear();
    pos_ = 0;
    while (buffer_.empty() && !ended_) {
        std::size_t count = 0;
        if (fd_ < 0) {
            count = std::min(chunkSize_, content_.size() - contentPos_);
            buffer_.assign(content_, contentPos_, count);
            contentPos_ += count;
        } else {
            buffer_.resize(chunkSize_);
            const ssize_t n = Calls()->Read(fd_, buffer_.data(), chunkSize_);
            if (n < 0) {
                const int error = errno;
                buffer_.clear();
                if (error == EINTR)
                    continue;
                throw EInOutError::FromErrno(error);
            }
            count = static_cast<std::size_t>(n);
            buffer_.resize(count);
        }
        const std::size_t ctrlZ = buffer_.find(kCtrlZ);
        if (ctrlZ != std::string::npos)
            buffer_.resize(ctrlZ);
        ended_ = count == 0 || ctrlZ != std::string::npos;
    }
    return !buffer_.empty();
}

int TextFileReader::Peek() {
    return Fill() ? static_cast<unsigned char>(buffer_[pos_]) : -1;
}

void TextFileReader::SkipRestOfLine() {
    while (Fill()) {
        const std::size_t end = buffer_.find_first_of("\r\n", pos_);
        if (end != std::string::npos) {
            pos_ = end;
            return;
        }
        pos_ = buffer_.size();
    }
}

void TextFileReader::SkipLineEnd() {
    const int c = Peek();
    if (c == '\r') {
        ++pos_;
        if (Peek() == '\n')
            ++pos_;
    } else if (c == '\n') {
        ++pos_;
    }
}

std::string TextFileReader::ReadLine() {
    std::string line;
    while (Fill()) {
        const std::size_t end = buffer_.find_first_of("\r\n", pos_);
        line.append(buffer_, pos_, end == std::string::npos ? std::string::npos : end - pos_);
        if (end != std::string::npos) {
            pos_ = end;
            break;
        }
        pos_ = buffer_.size();
    }
    SkipLineEnd();
    return line;
}

std::string TextFileReader::ReadNumber(std::size_t maxLength) {
    int c = Peek();
    while (c >= 0 && IsBlank(static_cast<char>(c))) {
        ++pos_;
        c = Peek();
    }
    std::string number;
    while (c >= 0 && !IsBlank(static_cast<char>(c)) && number.size() < maxLength) {
        number += static_cast<char>(c);
        ++pos_;
        c = Peek();
    }
    SkipRestOfLine();
    SkipLineEnd();
    return number;
}

// --- Number syntax -----------------------------------------------------------

long double ParseFileReal(std::string_view text) {
    if (text.empty())
        return 0.0L;
    std::size_t i = 0;
    const bool negative = ReadSign(text, i);

    const std::size_t mantissaStart = i;
    bool anyDigit = false;
    while (i < text.size() && IsDigit(text[i]))
        ++i, anyDigit = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, anyDigit = true;
    }
    const std::size_t mantissaEnd = i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == exponentStart)
            throw EInOutError::InvalidNumericInput();
    }
    if (i != text.size())
        throw EInOutError::InvalidNumericInput();
    if (!anyDigit)
        return 0.0L;

    // from_chars reads the C locale's syntax whatever the process locale is.
    std::string normal(text.substr(mantissaStart, mantissaEnd - mantissaStart));
    if (normal.front() == '.')
        normal.insert(normal.begin(), '0');
    normal.append(text.substr(mantissaEnd));
    long double value = 0.0L;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = negativeExponent ? 0.0L : HUGE_VALL;
    } else if (error != std::errc() || end != normal.data() + normal.size()) {
        throw EInOutError::InvalidNumericInput();
    }
    return negative ? -value : value;
}

std::int32_t ParseFileInteger(std::string_view text) {
    if (text.empty())
        return 0;
    if (text.front() == '$') {
        // Any number of hexadecimal digits, leading zeros included; the value,
        // like a decimal one, must fit a signed 32-bit integer.
        if (text.size() == 1)
            throw EInOutError::InvalidNumericInput();
        std::int64_t value = 0;
        for (char c : text.substr(1)) {
            if (!IsHexDigit(c))
                throw EInOutError::InvalidNumericInput();
            const int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * 16 + digit;
            if (value > INT32_MAX)
                throw EInOutError::InvalidNumericInput();
        }
        return static_cast<std::int32_t>(value);
    }
    std::size_t i = 0;
    const bool negative = ReadSign(text, i);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            throw EInOutError::InvalidNumericInput();
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{1} << 31)
            throw EInOutError::InvalidNumericInput();
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        throw EInOutError::InvalidNumericInput();
    return static_cast<std::int32_t>(value);
}

// --- Writing -----------------------------------------------------------------

std::optional<TextFileWriter> TextFileWriter::Create(const std::string& name) {
    // A data file that is a link to a file elsewhere is replaced where it lies,
    // so that the link stays.
    std::string path = name;
    if (char* resolved = realpath(name.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    const std::string folder = FolderOf(path);
    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode) ||
        NobodyMayWrite(folderStat) || access(folder.c_str(), W_OK) != 0) {
        return std::nullopt;
    }

    mode_t mode = 0666;
    int lockFd = -1;
    struct stat targetStat {};
    if (stat(path.c_str(), &targetStat) == 0) {
        if (!S_ISREG(targetStat.st_mode) || NobodyMayWrite(targetStat) ||
            access(path.c_str(), W_OK) != 0) {
            return std::nullopt;
        }
        mode = targetStat.st_mode & 07777;
        // The exclusive lock is taken on a descriptor open for writing: NFS turns
        // it into a POSIX lock, which needs one.
        lockFd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (lockFd < 0)
            return std::nullopt;
        switch (TryLock(lockFd, LOCK_EX)) {
            case LockResult::Locked:
                break;
            case LockResult::HeldByAnother:
                ::close(lockFd);
                return std::nullopt;
            case LockResult::NotSupported:
                ::close(lockFd);
                lockFd = -1;
                break;
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }

    std::string tempPath = path + ".XXXXXX";
    const int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        if (lockFd >= 0)
            ::close(lockFd);
        return std::nullopt;
    }
    fchmod(fd, mode);
    return TextFileWriter(path, std::move(tempPath), fd, lockFd);
}

TextFileWriter::TextFileWriter(std::string path, std::string tempPath, int fd, int lockFd)
    : path_(std::move(path)), tempPath_(std::move(tempPath)), fd_(fd), lockFd_(lockFd) {}

TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : path_(std::move(other.path_)),
      tempPath_(std::move(other.tempPath_)),
      fd_(std::exchange(other.fd_, -1)),
      lockFd_(std::exchange(other.lockFd_, -1)) {
    other.tempPath_.clear();
}

TextFileWriter::~TextFileWriter() {
    Discard();
}

void TextFileWriter::Discard() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

void TextFileWriter::WriteLine(std::string_view text) {
    const char* refusal = nullptr;
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        refusal = "The text holds a line break and cannot be saved as one line";
    } else if (text.find(kCtrlZ) != std::string_view::npos) {
        refusal = "The text holds an end-of-file character (Ctrl-Z) and cannot be saved";
    }
    if (refusal != nullptr) {
        Discard();
        throw EInOutError(EINVAL, refusal);
    }
    std::string line(text);
    line += "\r\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            Discard();
            throw EInOutError::FromErrno(error);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TextFileWriter::Commit() {
    const bool synced = fsync(fd_) == 0;
    int error = synced ? 0 : errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && std::rename(tempPath_.c_str(), path_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        throw EInOutError::FromErrno(error);
    }
    tempPath_.clear();
    Discard();
}

}  // namespace kovra
