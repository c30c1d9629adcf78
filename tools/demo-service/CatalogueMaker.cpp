/*
 * Runs the catalogue generator script under bash in a child process and waits for it. The script
 * path is the VORLO_DEMO_CATALOGUE_SCRIPT macro, and the folder is its only argument. Success
 * means the child exited with status 0.
 */
#include "CatalogueMaker.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

bool MakeCatalogue(const std::string& folder, std::string& error) {
    const std::string script = VORLO_DEMO_CATALOGUE_SCRIPT;
    // Checked first so that a missing script gets its own message instead of a bash failure.
    if (!std::filesystem::exists(script)) {
        error = "the catalogue generator " + script + " is missing";
        return false;
    }
    // Arguments go straight to bash, never through a shell command line.
    const pid_t pid = fork();
    if (pid < 0) {
        error = "cannot start the catalogue generator";
        return false;
    }
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // our stdout carries only the ready line
        execlp("bash", "bash", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails; exit status 127 makes the parent report failure.
        _exit(127);
    }
    int status = 0;
    // Retries the wait whenever a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = "the catalogue generator failed (" + script + " " + folder + ")";
    return false;
}
