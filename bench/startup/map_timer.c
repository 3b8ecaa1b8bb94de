// SPDX-License-Identifier: GPL-3.0-or-later
/* Starts a program and reports on standard output, as "MAP_MS RSS_KB", the time
 * from its start until it maps its first top-level window on the X server, and
 * its resident memory once it has gone idle; then ends it with SIGTERM.
 *
 * The time is taken from just before fork() to the arrival of the MapNotify
 * event that the server sends to a client watching the root window's
 * substructure, for a window whose _NET_WM_PID is the started program.
 * "Idle" means that the program's CPU time has not grown for 200 ms.
 *
 * The exit status is 0 when the program ended normally with status 0, 3 when it
 * ended otherwise, 1 when it mapped no window and 2 on a usage or X error.
 *
 * Usage: map_timer [--sigterm-ok] PROGRAM [ARGUMENT...]   (DISPLAY names the server)
 *   --sigterm-ok  a program that has no handler for SIGTERM and ends by it ends
 *                 normally
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double NowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

static void SleepMs(int ms) {
    struct timespec pause = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/* utime + stime in clock ticks, or -1 once the process is gone. */
static long long CpuTicks(pid_t pid) {
    char path[64];
    char buffer[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* file = fopen(path, "r");
    if (file == NULL)
        return -1;
    size_t n = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[n] = '\0';
    /* Fields after the command name, which is in parentheses and may hold blanks. */
    char* after = strrchr(buffer, ')');
    if (after == NULL)
        return -1;
    unsigned long long utime = 0, stime = 0;
    if (sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
               &stime) != 2)
        return -1;
    return (long long)(utime + stime);
}

static long ResidentKb(pid_t pid) {
    char path[64];
    char line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (file == NULL)
        return -1;
    while (fgets(line, sizeof line, file) != NULL) {
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    }
    fclose(file);
    return kb;
}

static int OwnedBy(xcb_connection_t* connection, xcb_atom_t pidAtom, xcb_window_t window,
                   pid_t pid) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        NULL);
    int owned = 0;
    if (reply != NULL && xcb_get_property_value_length(reply) == 4)
        owned = *(const unsigned int*)xcb_get_property_value(reply) == (unsigned int)pid;
    free(reply);
    return owned;
}

int main(int argc, char* argv[]) {
    int sigtermOk = 0;
    if (argc > 1 && strcmp(argv[1], "--sigterm-ok") == 0) {
        sigtermOk = 1;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: map_timer [--sigterm-ok] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "map_timer: cannot connect to the X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 11, "_NET_WM_PID"), NULL);
    if (atom == NULL) {
        fprintf(stderr, "map_timer: no _NET_WM_PID atom\n");
        return 2;
    }
    const xcb_atom_t pidAtom = atom->atom;
    free(atom);
    /* The round trip above also makes sure the event mask is in force. */

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        close(xcb_get_file_descriptor(connection));
        execvp(argv[1], argv + 1);
        perror(argv[1]);
        _exit(127);
    }

    double mapped = -1;
    struct pollfd x = {xcb_get_file_descriptor(connection), POLLIN, 0};
    while (mapped < 0) {
        xcb_generic_event_t* event;
        while (mapped < 0 && (event = xcb_poll_for_event(connection)) != NULL) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const double at = NowMs();
                const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
                if (map->event == root && !map->override_redirect &&
                    OwnedBy(connection, pidAtom, map->window, pid))
                    mapped = at - start;
            }
            free(event);
        }
        if (mapped >= 0)
            break;
        if (xcb_connection_has_error(connection) || waitpid(pid, NULL, WNOHANG) == pid ||
            NowMs() - start > 30000) {
            fprintf(stderr, "map_timer: %s ended or mapped no window\n", argv[1]);
            kill(pid, SIGKILL);
            return 1;
        }
        poll(&x, 1, 100);
    }

    /* Idle: no CPU time used for 200 ms in a row (at most 10 s of waiting). */
    long long last = CpuTicks(pid);
    for (int quiet = 0, waited = 0; quiet < 10 && waited < 10000; waited += 20) {
        SleepMs(20);
        const long long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    const long rss = ResidentKb(pid);

    kill(pid, SIGTERM);
    int status = 0;
    const double asked = NowMs();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() - asked > 10000) {
            fprintf(stderr, "map_timer: %s did not end on SIGTERM\n", argv[1]);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        SleepMs(5);
    }
    xcb_disconnect(connection);
    printf("%.2f %ld\n", mapped, rss);
    /* A program that ends badly on SIGTERM (a crash, a sanitizer's report) fails. */
    const int byTerm = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    if ((WIFSIGNALED(status) && !(byTerm && sigtermOk)) ||
        (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
        fprintf(stderr, "map_timer: %s ended with %s %d\n", argv[1],
                WIFSIGNALED(status) ? "signal" : "status",
                WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return 3;
    }
    return 0;
}
