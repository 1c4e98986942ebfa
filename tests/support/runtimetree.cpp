/*
 * Builds a throw-away panel root for one test. The constructor saves the working folder and two
 * environment variables, makes a fresh folder under tempFolder(), can copy the template into it,
 * adds the standard subfolders, points STATIONPANEL_ROOT and XDG_RUNTIME_DIR at it and enters its
 * bin folder. The destructor undoes these, then deletes the tree unless the test failed. The file
 * helpers take names relative to the root through path().
 */
#include "runtimetree.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

RuntimeTree::RuntimeTree(bool withTemplate)
{
    char cwd[4096];
    // Falls back to "." when getcwd fails, such as for a path longer than the 4096-byte buffer.
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    const char* r = getenv("STATIONPANEL_ROOT");
    // Presence is kept apart from the value, so the destructor can unset a variable that was
    // absent instead of setting it empty.
    hadRoot_ = r != nullptr;
    if (r)
        oldRoot_ = r;
    const char* x = getenv("XDG_RUNTIME_DIR");
    hadRuntimeDir_ = x != nullptr;
    if (x)
        oldRuntimeDir_ = x;

    std::string tmpl = tempFolder() + "/sp-test-XXXXXX";
    // mkdtemp rewrites the last six characters of tmpl in place, so tmpl then holds the new
    // folder's name.
    char* made = mkdtemp(&tmpl[0]);
    if (!made)
        ADD_FAILURE() << "mkdtemp failed";
    root_ = tmpl;
    if (withTemplate) {
        // The trailing "/." copies the template's contents, hidden files included, into the root
        // itself rather than into a subfolder.
        std::string cmd = "cp -a '" + templateDir() + "/.' '" + root_ + "/'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot copy the runtime template";
    }
    for (const char* d : { "bin", "conf", "conf-dcdc", "conf-sts", "log", "etc", "tmp", "udisk", "dev" })
        mkdir((root_ + "/" + d).c_str(), 0755);
    // Qt expects its runtime folder to be private to the user, hence 0700.
    mkdir((root_ + "/run").c_str(), 0700);
    setenv("STATIONPANEL_ROOT", root_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    if (chdir((root_ + "/bin").c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << root_ << "/bin";
}

RuntimeTree::~RuntimeTree()
{
    if (chdir(oldCwd_.c_str()) != 0) {
    }
    if (hadRoot_)
        setenv("STATIONPANEL_ROOT", oldRoot_.c_str(), 1);
    else
        unsetenv("STATIONPANEL_ROOT");
    if (hadRuntimeDir_)
        setenv("XDG_RUNTIME_DIR", oldRuntimeDir_.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    // Keeps the rm -rf away from a root of 12 characters or fewer, such as an empty one, and from
    // one already gone.
    if (root_.size() <= 12 || access(root_.c_str(), F_OK) != 0)
        return;
    // Kept when the test failed, so its files can be looked at; the failure's output says where.
    if (::testing::Test::HasFailure()) {
        fprintf(stderr, "runtime tree kept: %s\n", root_.c_str());
    } else {
        std::string cmd = "rm -rf '" + root_ + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
}

void RuntimeTree::writeFile(const std::string& rel, const std::string& bytes) const
{
    // trunc replaces earlier contents; if the parent folder is missing the stream does not open
    // and nothing is written.
    std::ofstream f(path(rel), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string RuntimeTree::readFile(const std::string& rel) const
{
    // A missing file gives an empty string.
    std::ifstream f(path(rel), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool RuntimeTree::exists(const std::string& rel) const
{
    struct stat st;
    return stat(path(rel).c_str(), &st) == 0;
}

std::string RuntimeTree::templateDir()
{
    return STATIONPANEL_TEMPLATE_DIR;
}
