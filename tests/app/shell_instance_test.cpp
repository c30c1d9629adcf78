// One running copy per user: the lock between processes, the refusal, and the real program
// holding the lock until it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/InstanceLock.h"
#include "support/TempFolder.h"
#include "widgets/Dialogs.h"

namespace {

// Points the lock at a private runtime folder for the test's lifetime.
class InstanceLockTest : public ::testing::Test {
protected:
    TempFolder runtime;
    std::string savedRuntime;
    void SetUp() override {
        const char* r = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = r ? r : "";
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1); }

    // True when some process holds the lock (asked through a separate open file).
    static bool LockHeldElsewhere() {
        int fd = open(InstanceLock::LockPath().c_str(), O_RDWR);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    }
};

TEST_F(InstanceLockTest, SecondProcessIsRefusedUntilTheFirstEnds) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        char ok = lock.Acquire() ? '1' : '0';
        (void)!write(toParent[1], &ok, 1);
        char c;
        (void)!read(toChild[0], &c, 1);  // hold the lock until told to end
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    {
        InstanceLock second;
        EXPECT_FALSE(second.Acquire());
    }

    // The kernel drops the lock with the process, however it ends.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    InstanceLock third;
    EXPECT_TRUE(third.Acquire());
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST_F(InstanceLockTest, RefusedCopyShowsTheMessageOnly) {
    InstanceLock first;
    ASSERT_TRUE(first.Acquire());
    // flock conflicts between open files even inside one process, so a second object stands in
    // for the second copy here.
    std::vector<Dialogs::Request> shown;
    Dialogs::SetResponder([&](const Dialogs::Request& r) {
        shown.push_back(r);
        return Dialogs::Answer{true, {}, {}, {}};
    });
    InstanceLock second;
    EXPECT_FALSE(AdmitThisCopy(second));
    Dialogs::SetResponder({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Dialogs::Kind::Message);
    EXPECT_EQ(shown[0].text.toStdString(), "Vorlo音乐批量下载已经在运行中。");

    InstanceLock firstAgain;
    EXPECT_FALSE(firstAgain.Acquire());
}

TEST_F(InstanceLockTest, TheProgramHoldsTheLockWhileItRuns) {
    // A copy of the program in its own folder, so the folder it keeps its files in is a fresh one.
    TempFolder appDir;
    const std::string exe = appDir.File("vorlo");
    std::filesystem::copy_file(std::string(VORLO_BINARY_DIR) + "/vorlo", exe);
    TempFolder home;

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path()));
    env.insert("HOME", QString::fromStdString(home.Path()));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(home.File("cache")));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.File("data")));
    program.setProcessEnvironment(env);
    program.start(QString::fromStdString(exe), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    bool held = false;
    for (int i = 0; i < 600 && !held; ++i) {
        held = LockHeldElsewhere();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(held);
    InstanceLock mine;
    EXPECT_FALSE(mine.Acquire());

    program.kill();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_FALSE(LockHeldElsewhere());
    EXPECT_TRUE(mine.Acquire());
}

}  // namespace
