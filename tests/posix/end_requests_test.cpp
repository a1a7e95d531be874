/*
 * Checks that SIGTERM, SIGINT and SIGHUP are each reported through one descriptor that the native
 * system ops set up once for every caller, and that after the first signal of a kind the default
 * action is back in place.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

bool readable(int fd) {
    pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
    // A zero timeout makes this a check that never waits, and poll returns 1 only when the one
    // watched descriptor has an event.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

void drain(int fd) {
    char buffer[16];
    // The loop stops only when read returns zero or fails, so the descriptor must not block once
    // it is empty.
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Each signal is raised once: the second of a kind would end this test process, as it should
// end the application.
TEST(PosixEndRequests, EachSignalThatAsksTheProcessToEndIsNoticedOnce) {
    auto ops = platform::native_system_ops();
    ASSERT_TRUE(ops.watch_end_requests);
    const int notice = ops.watch_end_requests();
    ASSERT_GE(notice, 0);
    EXPECT_EQ(ops.watch_end_requests(), notice) << "set up once, whoever asks";
    EXPECT_FALSE(readable(notice));

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(std::raise(signal), 0) << signal;
        EXPECT_TRUE(readable(notice)) << signal;
        drain(notice);
        EXPECT_FALSE(readable(notice)) << signal;

        struct sigaction now = {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second " << signal << " ends the process";
    }
}

} // namespace
