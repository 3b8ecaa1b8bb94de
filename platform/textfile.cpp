// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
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

Replaceable<LockWait>& Wait() {
    static LockWait plainWait;
    static Replaceable<LockWait> wait(plainWait);
    return wait;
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

// The name a save gives the new content for a moment, or for all of the save
// where the file system has no unnamed files.
constexpr char kLeftoverSuffix[] = ".kovra-new";
// How often a save looks for its target again when another program replaced it
// while the save was locking it.
constexpr int kLocateAttempts = 8;

// A descriptor that closes itself.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

FileStamp StampOf(const struct stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A path's folder and the name it gives in that folder.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The path under which the kernel knows an open file; empty when /proc is not
// there to say.
std::string KernelPath(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    const ssize_t n = readlink(link.c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

// The part of path below the folder at folderPath (both as the kernel knows
// them); nothing when path does not lie below it.
std::optional<std::string> PathInside(const std::string& path, std::string folderPath) {
    if (folderPath.empty() || path.empty())
        return std::nullopt;
    if (folderPath != "/")
        folderPath += '/';
    if (!path.starts_with(folderPath) || path.size() == folderPath.size())
        return std::nullopt;
    return path.substr(folderPath.size());
}

// Opens name relative to the folder folderFd, following links only while every
// step stays beneath that folder; the kernel checks each step as it resolves
// the name, so a link changed meanwhile cannot lead out. Where openat2 is
// missing no link is followed at the last step.
int OpenBeneath(int folderFd, const std::string& name, int flags, std::uint64_t resolve = 0) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | resolve;
    const long fd = syscall(SYS_openat2, folderFd, name.c_str(), &how, sizeof how);
    // ENOSYS before Linux 5.6; EPERM where a sandbox forbids the call.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    return ::openat(folderFd, name.c_str(), flags | O_NOFOLLOW);
}

// Opens name relative to the folder folderFd when the file it stands for lies
// in that folder. A link given as an absolute path, which OpenBeneath never
// follows, is followed without opening the file, and the file is opened only
// once the kernel shows where it lies.
int OpenInside(int folderFd, const std::string& name, int flags) {
    const int fd = OpenBeneath(folderFd, name, flags);
    if (fd >= 0 || errno != EXDEV)
        return fd;
    const UniqueFd found(::openat(folderFd, name.c_str(), O_PATH | O_CLOEXEC));
    if (!found)
        return -1;
    if (!PathInside(KernelPath(found.Get()), KernelPath(folderFd))) {
        errno = EXDEV;
        return -1;
    }
    return ::open(("/proc/self/fd/" + std::to_string(found.Get())).c_str(), flags);
}

// Where a save puts a file: the folder it lies in, its name there and what that
// name holds now (nothing when no file has it yet).
struct Place {
    UniqueFd folder;
    std::string name;
    std::optional<struct stat> target;
};

// Finds the file that name in the folder topFd stands for. A link is followed
// only to a plain file beneath the folder; the file is then replaced in its own
// folder, reached again from topFd without following any link, and checked to
// be the one the link led to. Nothing when a save must not write there.
std::optional<Place> Locate(int topFd, const std::string& name) {
    struct stat entry {};
    if (fstatat(topFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return std::nullopt;
        return Place{UniqueFd(fcntl(topFd, F_DUPFD_CLOEXEC, 0)), name, std::nullopt};
    }
    if (!S_ISLNK(entry.st_mode))
        return Place{UniqueFd(fcntl(topFd, F_DUPFD_CLOEXEC, 0)), name, entry};

    const UniqueFd target(OpenInside(topFd, name, O_PATH | O_CLOEXEC));
    struct stat targetStat {};
    if (!target || fstat(target.Get(), &targetStat) != 0 || !S_ISREG(targetStat.st_mode))
        return std::nullopt;
    const std::optional<std::string> path = PathInside(KernelPath(target.Get()), KernelPath(topFd));
    if (!path)
        return std::nullopt;
    const std::string& inside = *path;
    const auto slash = inside.rfind('/');
    UniqueFd folder(slash == std::string::npos
                        ? fcntl(topFd, F_DUPFD_CLOEXEC, 0)
                        : OpenBeneath(topFd, inside.substr(0, slash),
                                      O_PATH | O_DIRECTORY | O_CLOEXEC, RESOLVE_NO_SYMLINKS));
    const std::string last = slash == std::string::npos ? inside : inside.substr(slash + 1);
    struct stat there {};
    if (!folder || fstatat(folder.Get(), last.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(there, targetStat)) {
        return std::nullopt;
    }
    return Place{std::move(folder), last, there};
}

// Gives the new file the owner of the one it replaces, where the process may,
// and its permission bits (after the owner: a change of owner clears set-id bits).
void KeepOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not permitted: the file belongs to the user who saves it.
        }
    }
    fchmod(fd, old.st_mode & 07777);
}

enum class LockResult { Locked, HeldByAnother, NotSupported };

// Takes an advisory lock that tells other processes (and other instances of the
// program) that the file is being replaced. Only a lock that one of them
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

// One save's wait for a lock that another program holds: it starts at the
// first pause and ends, with the limit or the lock, when the object goes.
class SaveWait {
public:
    SaveWait() = default;
    SaveWait(const SaveWait&) = delete;
    SaveWait& operator=(const SaveWait&) = delete;
    ~SaveWait() {
        if (started_)
            Wait()->Finished();
    }

    // Pauses before the next try; false once the limit has passed.
    bool Pause() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        if (!started_) {
            started_ = true;
            deadline_ = now + Wait()->Limit();
            Wait()->Started();
        }
        if (now >= deadline_)
            return false;
        Wait()->Pausing();
        const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::min<Clock::duration>(LockWait::kRetry, deadline_ - now));
        const timespec interval{static_cast<time_t>(pause.count() / 1'000'000'000),
                                static_cast<long>(pause.count() % 1'000'000'000)};
        // A signal may cut the pause short; the lock is then tried a little early.
        nanosleep(&interval, nullptr);
        return true;
    }

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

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

ssize_t FileCalls::Write(int fd, const void* buffer, std::size_t size) {
    return ::write(fd, buffer, size);
}

int FileCalls::OpenUnnamed(int folderFd, mode_t mode) {
    return ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int FileCalls::Sync(int fd) {
    return fsync(fd) == 0 ? 0 : errno;
}

FileCalls* SetFileCalls(FileCalls* calls) {
    return Calls().Replace(calls);
}

LockWait* SetLockWait(LockWait* wait) {
    return Wait().Replace(wait);
}

// --- Reading -----------------------------------------------------------------

std::optional<TextFileReader> TextFileReader::Open(const std::string& path, OpenFailure* failure) {
    const auto fail = [failure](OpenFailure why) {
        if (failure != nullptr)
            *failure = why;
        return std::nullopt;
    };
    const auto [folder, name] = SplitPath(path);
    const UniqueFd folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd)
        return fail(errno == ENOENT ? OpenFailure::Missing : OpenFailure::Unavailable);
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer; it is
    // refused below like anything else that is not a plain file. A link that
    // leads out of the folder cannot be opened.
    const int fd = OpenInside(folderFd.Get(), name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT ? OpenFailure::Missing : OpenFailure::Unavailable);
    // No lock: saves never write into this file, so it reads whole even while
    // another program is putting a new one in its place.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(OpenFailure::Unavailable);
    }
    // A plain file is read with ordinary, waiting reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    TextFileReader reader(fd);
    reader.stamp_ = StampOf(st);
    return reader;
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
      ended_(other.ended_),
      stamp_(other.stamp_) {}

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

std::optional<TextFileWriter> TextFileWriter::Create(const std::string& path) {
    const auto [folder, name] = SplitPath(path);
    const UniqueFd top(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top)
        return std::nullopt;

    TextFileWriter writer;
    std::optional<Place> place;
    SaveWait wait;
    for (int attempt = 0; attempt < kLocateAttempts; ++attempt) {
        place = Locate(top.Get(), name);
        if (!place)
            return std::nullopt;
        if (!place->target)
            break;
        if (!S_ISREG(place->target->st_mode) || NobodyMayWrite(*place->target))
            return std::nullopt;
        // The exclusive lock is taken on a descriptor open for writing: NFS turns
        // it into a POSIX lock, which needs one.
        UniqueFd lock(::openat(place->folder.Get(), place->name.c_str(),
                               O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
        if (!lock)
            return std::nullopt;
        // Another program's save holds the lock only while it writes and
        // flushes its file: this save waits for it, a bounded time.
        LockResult locked = TryLock(lock.Get(), LOCK_EX);
        while (locked == LockResult::HeldByAnother) {
            if (!wait.Pause())
                return std::nullopt;
            locked = TryLock(lock.Get(), LOCK_EX);
        }
        // Another program may have put a new file under the name meanwhile: the
        // lock counts only on the file the name still holds.
        struct stat held {};
        struct stat there {};
        if (fstat(lock.Get(), &held) != 0 ||
            fstatat(place->folder.Get(), place->name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(held, there)) {
            continue;
        }
        place->target = held;
        writer.found_ = StampOf(held);
        if (locked == LockResult::Locked)
            writer.lockFd_ = lock.Release();
        break;
    }
    if (!place || (place->target && !writer.found_.exists))
        return std::nullopt;
    writer.name_ = place->name;
    writer.folderFd_ = place->folder.Release();

    struct stat folderStat {};
    if (fstat(writer.folderFd_, &folderStat) != 0 || NobodyMayWrite(folderStat) ||
        faccessat(writer.folderFd_, ".", W_OK, 0) != 0) {
        return std::nullopt;
    }

    // What a save killed before it was done left under the leftover name goes
    // now, while the target is locked.
    const std::string leftover = writer.name_ + kLeftoverSuffix;
    ::unlinkat(writer.folderFd_, leftover.c_str(), 0);
    writer.fd_ = Calls()->OpenUnnamed(writer.folderFd_, 0666);
    if (writer.fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        writer.fd_ = ::openat(writer.folderFd_, leftover.c_str(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
        writer.named_ = writer.fd_ >= 0;
    }
    if (writer.fd_ < 0)
        return std::nullopt;
    if (place->target)
        KeepOwnerAndMode(writer.fd_, *place->target);
    return writer;
}

TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      named_(std::exchange(other.named_, false)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      found_(other.found_) {}

TextFileWriter::~TextFileWriter() {
    Discard();
}

void TextFileWriter::Discard() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (named_)
        ::unlinkat(folderFd_, (name_ + kLeftoverSuffix).c_str(), 0);
    named_ = false;
    for (int* fd : {&lockFd_, &folderFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

std::optional<TextFileReader> TextFileWriter::ReadFound() const {
    if (!found_.exists || folderFd_ < 0)
        return std::nullopt;
    // The writer's own exclusive lock already keeps other writers out.
    UniqueFd fd(::openat(folderFd_, name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    struct stat st {};
    if (!fd || fstat(fd.Get(), &st) != 0 || StampOf(st) != found_)
        return std::nullopt;
    TextFileReader reader(fd.Release());
    reader.stamp_ = found_;
    return reader;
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
        const ssize_t n = Calls()->Write(fd_, line.data() + done, line.size() - done);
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

int TextFileWriter::Link(const std::string& name) const {
    // Linking through /proc needs no privilege; AT_EMPTY_PATH is for systems
    // without /proc, where only privileged processes may use it.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == ENOENT && ::linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

int TextFileWriter::PutInPlace() {
    const std::string leftover = name_ + kLeftoverSuffix;
    if (!named_) {
        // A new file takes its name at once; one that replaces another goes
        // under the leftover name first, since a link cannot replace a name.
        if (!found_.exists)
            return Link(name_);
        int error = Link(leftover);
        if (error == EEXIST && ::unlinkat(folderFd_, leftover.c_str(), 0) == 0)
            error = Link(leftover);
        if (error != 0)
            return error;
        named_ = true;
    }
    if (::renameat(folderFd_, leftover.c_str(), folderFd_, name_.c_str()) != 0)
        return errno;
    named_ = false;
    return 0;
}

FileStamp TextFileWriter::Commit() {
    int error = Calls()->Sync(fd_);
    if (error == 0)
        error = PutInPlace();
    struct stat st {};
    if (error == 0 && fstat(fd_, &st) != 0)
        error = errno;
    if (error == 0 && ::close(std::exchange(fd_, -1)) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        throw EInOutError::FromErrno(error);
    }
    Discard();
    return StampOf(st);
}

}  // namespace kovra
