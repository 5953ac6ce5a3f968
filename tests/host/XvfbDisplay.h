#pragma once

#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace juce
{
    // JUCE 7.0.5 offers runDispatchLoopUntil only with modal loops enabled; this is the
    // function that loop is made of, compiled into every JUCE build on Linux.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

//==============================================================================
/**
    A private X server (Xvfb) for the rest of the process, exported as DISPLAY.

    It is stopped only by static destruction, after JUCE has closed its connections at
    shutdown: a server that went away under an open connection makes Xlib end the process.

    Xvfb reports through -displayfd when it accepts connections; parallel test processes that
    ask for the same number find out through the server's lock, and one moves on. A bare
    server has no window manager, and JUCE inside a plug-in installs no X error handler: the
    first harmless error (BadAtom) would make Xlib end the process. A handler that only
    counts errors is installed before anything connects.
*/
class XvfbDisplay
{
public:
    static const XvfbDisplay& getInstance()
    {
        static const XvfbDisplay display;
        return display;
    }

    bool isRunning() const                 { return displayName.isNotEmpty(); }
    const juce::String& getName() const    { return displayName; }

    /** X errors reported since the handler was installed (the server runs no window manager,
        so some requests are expected to fail). */
    static int getErrorCount()             { return errorCount; }

    /** Runs the message loop of this (the message) thread for the given time. */
    static void dispatchMessagesFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);
    }

private:
    XvfbDisplay()
    {
        installErrorHandler();

        // Numbers from 99 up keep clear of a desktop's display, and of :0, which JUCE connects
        // to when DISPLAY is unset. A number in use makes Xvfb exit at once: try the next.
        for (int number = 99; number < 199 && ! isRunning(); ++number)
            start (number);

        if (isRunning())
            setenv ("DISPLAY", displayName.toRawUTF8(), 1);
    }

    ~XvfbDisplay()
    {
        if (pid > 0)
        {
            // SIGTERM lets the server remove its lock file and socket.
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    void start (int number)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return;

        const auto display = ":" + std::to_string (number);
        const auto fdText = std::to_string (fds[1]);
        const char* const args[] = { "Xvfb", display.c_str(), "-displayfd", fdText.c_str(), "-nolisten", "tcp",
                                     "-screen", "0", "1280x1024x24", nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char* const*> (args), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        close (fds[1]);

        // Xvfb writes its number once it accepts connections; a failed start closes the pipe.
        if (pid > 0)
            displayName = readDisplayNumber (fds[0]);

        close (fds[0]);

        if (pid > 0 && ! isRunning())
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
            pid = -1;
        }
    }

    static juce::String readDisplayNumber (int fd)
    {
        juce::String number;
        pollfd readable { fd, POLLIN, 0 };

        while (poll (&readable, 1, 10000) > 0)
        {
            char c = 0;

            if (read (fd, &c, 1) != 1 || c == '\n')
                break;

            number += juce::String::charToString (c);
        }

        return number.containsOnly ("0123456789") && number.isNotEmpty() ? ":" + number : juce::String();
    }

    static int countError (void*, void*)
    {
        ++errorCount;
        return 0;
    }

    static void installErrorHandler()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler (countError);
    }

    pid_t pid = -1;
    juce::String displayName;
    static inline int errorCount = 0;
};
