/*
 * xstandin.c --
 *
 *	A stand-in X server for the connection tests: it takes the first free
 *	display number from 64 on (its lock file /tmp/.X<N>-lock, its socket
 *	/tmp/.X11-unix/X<N>), prints ":<N>" and then accepts every client.
 *	Usage:
 *	  xstandin              never answers a client
 *	  xstandin refuse TEXT  refuses each client with TEXT as the reason
 *	It ends, removing its socket and lock file, when its standard input
 *	closes or a signal asks it to.
 */

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#define FIRST_DISPLAY 64
#define LAST_DISPLAY 200

static volatile sig_atomic_t stopped;
static char lockPath[64];
static char socketPath[64];

/* Takes display number n: its lock file first, as X servers do. */
static int TakeDisplay(int n)
{
    snprintf(lockPath, sizeof lockPath, "/tmp/.X%d-lock", n);
    int lock = open(lockPath, O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (lock < 0) {
	return -1;
    }
    dprintf(lock, "%10d\n", (int)getpid());
    close(lock);
    snprintf(socketPath, sizeof socketPath, "/tmp/.X11-unix/X%d", n);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {.sun_family = AF_UNIX};
    strcpy(addr.sun_path, socketPath);
    if (fd >= 0 && access(socketPath, F_OK) != 0
	    && bind(fd, (struct sockaddr *)&addr, sizeof addr) == 0 && listen(fd, 8) == 0) {
	return fd;
    }
    if (fd >= 0) {
	close(fd);
    }
    unlink(lockPath);
    return -1;
}

/* Reads the client's setup request and sends the refusal in its byte order. */
static void Refuse(int client, const char *reason)
{
    unsigned char prefix[12];
    if (read(client, prefix, sizeof prefix) != (ssize_t)sizeof prefix) {
	return;
    }
    size_t n = strlen(reason) > 255 ? 255 : strlen(reason);
    size_t padded = (n + 3) & ~(size_t)3;
    unsigned char reply[8 + 256] = {0};
    int big = prefix[0] == 'B';
    reply[0] = 0; /* failed */
    reply[1] = (unsigned char)n;
    unsigned short fields[3] = {11, 0, (unsigned short)(padded / 4)};
    for (int i = 0; i < 3; i++) {
	reply[2 + 2 * i + (big ? 1 : 0)] = fields[i] & 0xff;
	reply[2 + 2 * i + (big ? 0 : 1)] = fields[i] >> 8;
    }
    memcpy(reply + 8, reason, n);
    if (write(client, reply, 8 + padded) < 0) {
	perror("xstandin: write");
    }
}

static void Stop(int sig)
{
    (void)sig;
    stopped = 1;
}

int main(int argc, char **argv)
{
    const char *reason = argc == 3 && strcmp(argv[1], "refuse") == 0 ? argv[2] : NULL;
    signal(SIGPIPE, SIG_IGN);
    struct sigaction stop = {.sa_handler = Stop}; /* no SA_RESTART: poll returns */
    sigaction(SIGTERM, &stop, NULL);
    sigaction(SIGINT, &stop, NULL);
    sigaction(SIGHUP, &stop, NULL);
    mkdir("/tmp/.X11-unix", 01777);
    int listener = -1, n;
    for (n = FIRST_DISPLAY; n <= LAST_DISPLAY && listener < 0; n++) {
	listener = TakeDisplay(n);
    }
    if (listener < 0) {
	fprintf(stderr, "xstandin: no free display number\n");
	return 1;
    }
    printf(":%d\n", n - 1);
    fflush(stdout);
    struct pollfd fds[2] = {{.fd = 0, .events = POLLIN}, {.fd = listener, .events = POLLIN}};
    while (!stopped) {
	if (poll(fds, 2, -1) < 0) {
	    if (errno == EINTR) {
		continue; /* stopped says whether to end */
	    }
	    break;
	}
	if (fds[0].revents) {
	    char buf[64];
	    if (read(0, buf, sizeof buf) <= 0) {
		break;
	    }
	}
	if (fds[1].revents & POLLIN) {
	    /* A client never answered stays open until the end. */
	    int client = accept(listener, NULL, NULL);
	    if (client >= 0 && reason != NULL) {
		Refuse(client, reason);
		close(client);
	    }
	}
    }
    unlink(socketPath);
    unlink(lockPath);
    return 0;
}
