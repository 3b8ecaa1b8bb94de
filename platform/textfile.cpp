// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/exceptions.h"

namespace kovra {

namespace {

constexpr char kCtrlZ = 26;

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

// Takes an advisory lock that tells other processes (and other instances of the
// program) that the file is being written; fails when one of them holds it.
bool TryLock(int fd, int operation) {
    while (flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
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

// --- Reading -----------------------------------------------------------------

std::optional<TextFileReader> TextFileReader::Open(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer; it is
    // refused below like anything else that is not a plain file. Reading a plain
    // file is not affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TryLock(fd, LOCK_SH)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw EInOutError::FromErrno(error);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return TextFileReader(std::move(content));
}

TextFileReader::TextFileReader(std::string content) : content_(std::move(content)) {
    const auto ctrlZ = content_.find(kCtrlZ);
    end_ = ctrlZ == std::string::npos ? content_.size() : ctrlZ;
}

void TextFileReader::SkipLineEnd() {
    if (pos_ >= end_)
        return;
    if (content_[pos_] == '\r') {
        ++pos_;
        if (pos_ < end_ && content_[pos_] == '\n')
            ++pos_;
    } else if (content_[pos_] == '\n') {
        ++pos_;
    }
}

std::string TextFileReader::ReadLine() {
    const std::size_t start = pos_;
    while (pos_ < end_ && content_[pos_] != '\r' && content_[pos_] != '\n')
        ++pos_;
    std::string line = content_.substr(start, pos_ - start);
    SkipLineEnd();
    return line;
}

std::string TextFileReader::ReadNumber(std::size_t maxLength) {
    while (pos_ < end_ && IsBlank(content_[pos_]))
        ++pos_;
    const std::size_t start = pos_;
    while (pos_ < end_ && !IsBlank(content_[pos_]) && pos_ - start < maxLength)
        ++pos_;
    std::string number = content_.substr(start, pos_ - start);
    while (pos_ < end_ && content_[pos_] != '\r' && content_[pos_] != '\n')
        ++pos_;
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
        if (text.size() == 1 || text.size() > 9)
            throw EInOutError::InvalidNumericInput();
        std::uint32_t value = 0;
        for (char c : text.substr(1)) {
            if (!IsHexDigit(c))
                throw EInOutError::InvalidNumericInput();
            const int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);  // hexadecimal takes the bit pattern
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
        lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (lockFd < 0 || !TryLock(lockFd, LOCK_EX)) {
            if (lockFd >= 0)
                ::close(lockFd);
            return std::nullopt;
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
