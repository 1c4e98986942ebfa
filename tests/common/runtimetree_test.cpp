#include "runtimetree.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string runtimeDir()
{
    const char* x = getenv("XDG_RUNTIME_DIR");
    return x ? x : "";
}

bool privateDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
}

bool isDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Puts TMPDIR back as it was.
struct TmpdirKept {
    bool had = getenv("TMPDIR") != nullptr;
    std::string value = had ? getenv("TMPDIR") : "";
    ~TmpdirKept()
    {
        if (had)
            setenv("TMPDIR", value.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
};

}

// Qt's runtime folder must not be a fixed one under /tmp that outlives the tests.
TEST(RuntimeTree, QtRuntimeFolderLivesInThrowAwayFolders)
{
    const std::string own = runtimeDir();
    EXPECT_NE(own, "/tmp/runtime-root");
    EXPECT_NE(own.find("/sp-xdg-"), std::string::npos) << own;
    EXPECT_TRUE(privateDir(own)) << own;
    std::string inTree;
    {
        RuntimeTree tree;
        inTree = runtimeDir();
        EXPECT_EQ(inTree, tree.path("run"));
        EXPECT_TRUE(privateDir(inTree));
    }
    EXPECT_EQ(runtimeDir(), own);
    struct stat st;
    EXPECT_NE(stat(inTree.c_str(), &st), 0) << "removed with its tree";
}

// An empty TMPDIR is no folder: the tree goes to /tmp as with none, not to the filesystem's root.
TEST(RuntimeTree, MadeInTmpdirOrInTmpWhenItIsUnsetOrEmpty)
{
    RuntimeTree outer;
    TmpdirKept kept;
    const std::string own = outer.path("tmp");
    const struct {
        const char* name;
        const char* tmpdir;
        std::string folder;
    } cases[] = {
        { "unset", nullptr, "/tmp" },
        { "empty", "", "/tmp" },
        { "a folder", own.c_str(), own },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        RuntimeTree tree;
        EXPECT_EQ(tree.root().substr(0, tree.root().rfind('/')), c.folder);
        EXPECT_TRUE(isDir(tree.path("bin"))) << tree.root();
    }
}

// A failed test keeps its tree for a look and says where it is; a passing one's goes unsaid.
// The failing test is a child process of this one, its trees inside this test's own.
TEST(RuntimeTree, AFailedTestSaysWhereItsTreeIsKept)
{
    RuntimeTree outer;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", outer.path("tmp").c_str(), 1);
        const int err = open(outer.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0)
            _exit(2);
        {
            RuntimeTree passing;
        }
        {
            RuntimeTree failing;
            std::ofstream(outer.path("failing")) << failing.root();
            ADD_FAILURE() << "made to fail";
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string failing = outer.readFile("failing");
    ASSERT_EQ(failing.rfind(outer.path("tmp/sp-test-"), 0), 0u) << failing;
    EXPECT_TRUE(isDir(failing + "/bin"));
    EXPECT_EQ(outer.readFile("stderr"), "runtime tree kept: " + failing + "\n");
}
