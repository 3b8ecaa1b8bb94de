// SPDX-License-Identifier: GPL-3.0-or-later
// Saves and loads of the two data files under injected faults: read-only file and
// folder, a working directory that is gone, a file held by another writer for
// longer than a save waits, a write that fails part-way, and lock calls that
// fail as file systems make them fail. Every save that fails must end in the
// file's message or the error box, leave the program running and the file on
// disk as it was, and leave nothing behind that would stop the next save. A
// file system that cannot lock at all is read and written without the lock; a
// file held by another writer is read all the same.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/main.h"
#include "nazioni/nazioni.h"
#include "platform/application.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/form_fixture.h"
#include "tests/support/injected_file_calls.h"
#include "tests/support/short_lock_wait.h"
#include "tests/support/worked_example.h"

namespace kovra {

namespace {

enum class DataFile { Settings, Rates };
enum class Fault {
    ReadOnlyFile,
    ReadOnlyFolder,
    MissingWorkingDirectory,
    LockedThroughAnotherOpen,
    LockedByChildProcess,
    WriteFailsPartWay,
    FifoInPlaceOfTheFile,
    // The lock call fails with EWOULDBLOCK: another writer holds the lock.
    LockHeld,
    // The lock call fails because the file system cannot lock: no lock daemon,
    // a file system without lock support.
    LockFailsENOLCK,
    LockFailsEBADF,
    LockFailsEOPNOTSUPP,
    LockFailsEINVAL,
};

const char kRates[] =
    "1111,11\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n130,960\r\n"
    "40,339\r\n1,61\r\n0\r\nDracma\r\n";

const char* FileName(DataFile file) {
    return file == DataFile::Settings ? "money.vlt" : "nazioni.vlt";
}
const char* NotFound(DataFile file) {
    return file == DataFile::Settings ? "File money.vlt non trovato"
                                      : "File nazioni.vlt non trovato";
}

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Puts one fault in place for the data file in the current working directory and
// takes it away again.
class InjectedFault {
public:
    InjectedFault(Fault fault, const std::string& fileName) : fault_(fault) {
        switch (fault) {
            case Fault::ReadOnlyFile:
                chmod(fileName.c_str(), 0444);
                break;
            case Fault::ReadOnlyFolder:
                chmod(".", 0555);
                break;
            case Fault::MissingWorkingDirectory: {
                folder_ = std::filesystem::current_path().string();
                const std::string gone = folder_ + "/gone";
                QVERIFY(mkdir(gone.c_str(), 0777) == 0);
                QVERIFY(chdir(gone.c_str()) == 0);
                QVERIFY(rmdir(gone.c_str()) == 0);
                break;
            }
            case Fault::LockedThroughAnotherOpen:
                lockFd_ = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
                flock(lockFd_, LOCK_EX);
                break;
            case Fault::LockedByChildProcess:
                LockInChild(fileName);
                break;
            case Fault::FifoInPlaceOfTheFile:
                // Opening a FIFO for reading would wait for a writer that never comes.
                fileName_ = fileName;
                std::filesystem::rename(fileName, fileName + ".saved");
                QVERIFY(mkfifo(fileName.c_str(), 0644) == 0);
                break;
            case Fault::WriteFailsPartWay:
                sizeLimit_.emplace(16);  // less than either file's new content
                break;
            case Fault::LockHeld:
                calls_.emplace().lockError = EWOULDBLOCK;
                break;
            case Fault::LockFailsENOLCK:
                calls_.emplace().lockError = ENOLCK;
                break;
            case Fault::LockFailsEBADF:
                calls_.emplace().lockError = EBADF;
                break;
            case Fault::LockFailsEOPNOTSUPP:
                calls_.emplace().lockError = EOPNOTSUPP;
                break;
            case Fault::LockFailsEINVAL:
                calls_.emplace().lockError = EINVAL;
                break;
        }
    }

    ~InjectedFault() {
        switch (fault_) {
            case Fault::ReadOnlyFile:
            case Fault::ReadOnlyFolder:
                break;  // the temporary folder makes everything writable before removing it
            case Fault::MissingWorkingDirectory:
                if (chdir(folder_.c_str()) != 0)
                    qWarning("cannot return to %s", folder_.c_str());
                break;
            case Fault::LockedThroughAnotherOpen:
                close(lockFd_);
                break;
            case Fault::LockedByChildProcess:
                close(releaseFd_);  // the child ends on end of file, dropping its lock
                if (child_ > 0)
                    waitpid(child_, nullptr, 0);
                break;
            case Fault::FifoInPlaceOfTheFile:
                std::filesystem::remove(fileName_);
                std::filesystem::rename(fileName_ + ".saved", fileName_);
                break;
            case Fault::WriteFailsPartWay:
                sizeLimit_.reset();
                break;
            case Fault::LockHeld:
            case Fault::LockFailsENOLCK:
            case Fault::LockFailsEBADF:
            case Fault::LockFailsEOPNOTSUPP:
            case Fault::LockFailsEINVAL:
                calls_.reset();
                break;
        }
    }

    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;

private:
    // A second process takes the exclusive lock, as another writer would, and
    // holds it until the release pipe is closed.
    void LockInChild(const std::string& fileName) {
        int ready[2];
        int release[2];
        QVERIFY(pipe(ready) == 0 && pipe(release) == 0);
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(fileName.c_str(), O_RDONLY);
            const char status = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = write(ready[1], &status, 1);
            char none;
            n = read(release[0], &none, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char status = 0;
        QVERIFY(read(ready[0], &status, 1) == 1);
        close(ready[0]);
        QCOMPARE(status, 'y');
    }

    Fault fault_;
    std::string fileName_;
    std::string folder_;
    int lockFd_ = -1;
    pid_t child_ = -1;
    int releaseFd_ = -1;
    std::optional<test::FileSizeLimit> sizeLimit_;
    std::optional<test::InjectedFileCalls> calls_;
};

void AddFaultRows(std::initializer_list<Fault> faults) {
    const std::pair<Fault, const char*> names[] = {
        {Fault::ReadOnlyFile, "read-only file"},
        {Fault::ReadOnlyFolder, "read-only folder"},
        {Fault::MissingWorkingDirectory, "missing working directory"},
        {Fault::LockedThroughAnotherOpen, "locked through another open"},
        {Fault::LockedByChildProcess, "locked by a child process"},
        {Fault::WriteFailsPartWay, "write fails part-way"},
        {Fault::FifoInPlaceOfTheFile, "a FIFO in place of the file"},
        {Fault::LockHeld, "lock held (EWOULDBLOCK)"},
        {Fault::LockFailsENOLCK, "no lock daemon (ENOLCK)"},
        {Fault::LockFailsEBADF, "lock refused (EBADF)"},
        {Fault::LockFailsEOPNOTSUPP, "no lock support (EOPNOTSUPP)"},
        {Fault::LockFailsEINVAL, "lock refused (EINVAL)"},
    };
    for (DataFile file : {DataFile::Settings, DataFile::Rates}) {
        for (Fault fault : faults) {
            for (const auto& [named, name] : names) {
                if (named == fault) {
                    QTest::addRow("%s, %s", FileName(file), name)
                        << static_cast<int>(file) << static_cast<int>(fault);
                }
            }
        }
    }
}

}  // namespace

class FaultInjectionTest : public QObject, test::FormFixture {
    Q_OBJECT

    std::unique_ptr<TFormNazioni> table;
    // A lock held by another writer is waited for a moment only.
    test::ShortLockWait lockWait;

    void StartWithFiles() {
        test::CopyFlagFiles();
        test::WriteFileBytes("money.vlt", test::kWorkedExample);
        test::WriteFileBytes("nazioni.vlt", kRates);
    }

    void CreateWindows(DataFile file) {
        Start();
        if (file == DataFile::Rates)
            table = std::make_unique<TFormNazioni>(form.get());
    }

    // Something that a save would write differently.
    void ChangeWhatASaveWrites() {
        form->MoneyName = "Marco";
        if (table)
            table->edItalia->setText("2222,22");
    }

    // The save went through: nothing shown, the file holds the change, and no
    // file is left behind in the folder.
    void CheckSaved(DataFile file, const std::set<std::string>& entries) {
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
        const std::string after = test::ReadFileBytes(dir->Path() + "/" + FileName(file));
        QVERIFY(after.find(file == DataFile::Settings ? "Marco\r\n" : "2222,22\r\n") == 0);
        QCOMPARE(FolderEntries(dir->Path()), entries);
    }

    // Saves as the program does: inside an event handler, whose errors go to the
    // error box.
    void Save(DataFile file) {
        if (file == DataFile::Settings) {
            Guarded([this] { form->SaveSettings(SettingsSave::Choice); });
        } else {
            Guarded([this] { table->FormClose(); });
        }
    }

private slots:
    void init() { SetUp(); }

    void cleanup() {
        table.reset();
        TearDown();
    }

    void saveUnderFault_data() {
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("fault");
        AddFaultRows({Fault::ReadOnlyFile, Fault::ReadOnlyFolder, Fault::MissingWorkingDirectory,
                      Fault::LockedThroughAnotherOpen, Fault::LockedByChildProcess,
                      Fault::WriteFailsPartWay, Fault::FifoInPlaceOfTheFile, Fault::LockHeld});
    }
    void saveUnderFault() {
        QFETCH(int, file);
        QFETCH(int, fault);
        const auto dataFile = static_cast<DataFile>(file);
        const std::string name = FileName(dataFile);
        const std::string path = dir->Path() + "/" + name;
        StartWithFiles();
        CreateWindows(dataFile);
        QVERIFY(messages->messages.empty());
        ChangeWhatASaveWrites();
        const std::string before = test::ReadFileBytes(path);
        const std::set<std::string> entries = FolderEntries(dir->Path());

        {
            InjectedFault injected(static_cast<Fault>(fault), name);
            if (QTest::currentTestFailed())
                return;
            Save(dataFile);
        }

        if (static_cast<Fault>(fault) == Fault::WriteFailsPartWay) {
            QCOMPARE(messages->errors, std::vector<std::string>{"Disk full."});
            QVERIFY(messages->messages.empty());
        } else {
            QCOMPARE(messages->messages, std::vector<std::string>{NotFound(dataFile)});
            QVERIFY(messages->errors.empty());
        }
        QCOMPARE(test::ReadFileBytes(path), before);
        QCOMPARE(FolderEntries(dir->Path()), entries);  // no temporary file left behind
        QVERIFY(form->isVisible());

        // Nothing of the failed save (an open file, a lock) stands in the way of
        // the next one.
        chmod(path.c_str(), 0644);
        chmod(dir->Path().c_str(), 0755);
        messages->Clear();
        Save(dataFile);
        CheckSaved(dataFile, entries);
    }

    // Where the file system cannot lock, the save replaces the file all the same,
    // atomically, and leaves nothing behind.
    void saveWithoutLocking_data() {
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("fault");
        AddFaultRows({Fault::LockFailsENOLCK, Fault::LockFailsEBADF, Fault::LockFailsEOPNOTSUPP,
                      Fault::LockFailsEINVAL});
    }
    void saveWithoutLocking() {
        QFETCH(int, file);
        QFETCH(int, fault);
        const auto dataFile = static_cast<DataFile>(file);
        StartWithFiles();
        CreateWindows(dataFile);
        ChangeWhatASaveWrites();
        const std::set<std::string> entries = FolderEntries(dir->Path());
        {
            InjectedFault injected(static_cast<Fault>(fault), FileName(dataFile));
            Save(dataFile);
        }
        CheckSaved(dataFile, entries);
    }

    // Loading needs only read access and takes no lock: read-only files and
    // folders load, and so do files that another writer holds and files on a
    // file system that cannot lock; a missing working directory and something
    // other than a plain file do not. A rates file that is there but could not
    // be read is left as it was when the table closes.
    void loadUnderFault_data() {
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("fault");
        AddFaultRows({Fault::ReadOnlyFile, Fault::ReadOnlyFolder, Fault::MissingWorkingDirectory,
                      Fault::LockedThroughAnotherOpen, Fault::LockedByChildProcess,
                      Fault::FifoInPlaceOfTheFile, Fault::LockHeld, Fault::LockFailsENOLCK,
                      Fault::LockFailsEBADF, Fault::LockFailsEOPNOTSUPP, Fault::LockFailsEINVAL});
    }
    void loadUnderFault() {
        QFETCH(int, file);
        QFETCH(int, fault);
        const auto dataFile = static_cast<DataFile>(file);
        const auto injectedFault = static_cast<Fault>(fault);
        const bool loads = injectedFault != Fault::MissingWorkingDirectory &&
                           injectedFault != Fault::FifoInPlaceOfTheFile;
        StartWithFiles();
        if (dataFile == DataFile::Rates) {
            form = std::make_unique<TForm1>();  // loads the settings before the fault
            messages->Clear();
        }
        {
            InjectedFault injected(injectedFault, FileName(dataFile));
            if (QTest::currentTestFailed())
                return;
            if (dataFile == DataFile::Settings) {
                form = std::make_unique<TForm1>();
            } else {
                table = std::make_unique<TFormNazioni>(form.get());
            }
        }

        QVERIFY(messages->errors.empty());
        if (loads) {
            QVERIFY(messages->messages.empty());
        } else {
            QCOMPARE(messages->messages, std::vector<std::string>{NotFound(dataFile)});
        }
        if (dataFile == DataFile::Settings) {
            QCOMPARE(form->MoneyName, std::string(loads ? "Lira" : ""));
            QCOMPARE(int(form->Decimals), loads ? 2 : 0);
            // A file that exists but could not be read keeps the user's selection:
            // "&Exit" leaves it alone and says so.
            if (!loads && injectedFault != Fault::MissingWorkingDirectory) {
                messages->Clear();
                Guarded([this] { form->Exit1Click(); });
                QCOMPARE(messages->messages, std::vector<std::string>{NotFound(dataFile)});
                QVERIFY(messages->errors.empty());
                QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(test::kWorkedExample));
            }
        } else {
            QCOMPARE(table->edItalia->text(), QString(loads ? "1111,11" : "1936,27"));
            QCOMPARE(table->edFreeName->text(), QString(loads ? "Dracma" : ""));
            // Without a working directory the file is not there as far as the
            // table can tell; any other file it could not read stays the user's.
            if (!loads && injectedFault != Fault::MissingWorkingDirectory) {
                messages->Clear();
                Save(dataFile);
                QVERIFY(messages->messages.empty());
                QVERIFY(messages->errors.empty());
                QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string(kRates));
            }
        }
    }

    // A read error part-way through the settings: the error box, and "&Exit"
    // leaves the file as it was; a currency chosen since replaces it.
    void settingsReadErrorKeepsTheFile() {
        StartWithFiles();
        {
            test::InjectedFileCalls calls;
            calls.readErrorAfter = std::string("Lira\r\n 1.9").size();
            form = std::make_unique<TForm1>();
        }
        QCOMPARE(messages->errors, std::vector<std::string>{"I/O error 5."});
        messages->Clear();
        Guarded([this] { form->Exit1Click(); });
        QCOMPARE(messages->messages, std::vector<std::string>{"File money.vlt non trovato"});
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(test::kWorkedExample));

        // A currency chosen since is saved, and from then on "&Exit" saves too.
        form->MoneyName = "Yen";
        Guarded([this] { form->SaveSettings(SettingsSave::Choice); });
        QVERIFY(test::ReadFileBytes("money.vlt").starts_with("Yen\r\n"));
        form->Decimals = 4;
        messages->Clear();
        Guarded([this] { form->Exit1Click(); });
        QVERIFY(messages->messages.empty());
        QVERIFY(test::ReadFileBytes("money.vlt").find("\r\n4\r\n") != std::string::npos);
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::FaultInjectionTest)
#include "fault_injection_test.moc"
