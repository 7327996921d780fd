/*
 * xstandin.c --
 *
 *	A stand-in X server for the connection tests: it takes the first free
 *	display number from 64 on (its lock file /tmp/.X<N>-lock, its socket
 *	/tmp/.X11-unix/X<N>), prints ":<N>" and then accepts every client.
 *	Usage:
 *	  xstandin              never answers a client
 *	  xstandin refuse TEXT  refuses each client with TEXT as the reason
 *	  xstandin vendor TEXT  passes each client on to the server DISPLAY
 *	                        names, with TEXT as the server's vendor in the
 *	                        answer to its setup (TEXT's escapes \xHH give
 *	                        any byte)
 *	It ends, removing its socket and lock file, when its standard input
 *	closes or a signal asks it to.
 */

#include <ctype.h>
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

/* Reads exactly n bytes; false at the end or on an error. */
static int ReadFully(int fd, unsigned char *buf, size_t n)
{
    while (n > 0) {
	ssize_t got = read(fd, buf, n);
	if (got <= 0) {
	    return 0;
	}
	buf += got;
	n -= (size_t)got;
    }
    return 1;
}

static int WriteFully(int fd, const unsigned char *buf, size_t n)
{
    while (n > 0) {
	ssize_t put = write(fd, buf, n);
	if (put <= 0) {
	    return 0;
	}
	buf += put;
	n -= (size_t)put;
    }
    return 1;
}

/* Connects to the server DISPLAY names (":N" or ":N.S", local socket). */
static int ConnectToServer(void)
{
    const char *name = getenv("DISPLAY");
    if (name == NULL || name[0] != ':') {
	return -1;
    }
    struct sockaddr_un addr = {.sun_family = AF_UNIX};
    snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", atoi(name + 1));
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
	close(fd);
	fd = -1;
    }
    return fd;
}

static unsigned Get16(const unsigned char *p, int big)
{
    return big ? (unsigned)(p[0] << 8 | p[1]) : (unsigned)(p[1] << 8 | p[0]);
}

static void Put16(unsigned char *p, unsigned v, int big)
{
    p[big ? 0 : 1] = (unsigned char)(v >> 8);
    p[big ? 1 : 0] = (unsigned char)(v & 0xff);
}

/*
 * Passes the setup answer on with the vendor replaced: the answer's length
 * (header bytes 6-7, in units of 4) and the vendor's (bytes 24-25) change
 * with it, the rest follows the padded vendor unchanged.
 */
static int PassSetupAnswer(int server, int client, int big, const char *vendor, size_t n)
{
    unsigned char head[8];
    if (!ReadFully(server, head, 8)) {
	return 0;
    }
    size_t length = (size_t)Get16(head + 6, big) * 4;
    unsigned char *body = malloc(length + 8 + n + 4);
    if (body == NULL || !ReadFully(server, body + 8, length)) {
	free(body);
	return 0;
    }
    memcpy(body, head, 8);
    size_t total = 8 + length;
    if (head[0] == 1 && length >= 32) {
	size_t old = Get16(body + 24, big), oldPadded = (old + 3) & ~(size_t)3;
	size_t padded = (n + 3) & ~(size_t)3;
	size_t rest = 8 + 32 + oldPadded;
	if (rest <= total) {
	    memmove(body + 8 + 32 + padded, body + rest, total - rest);
	    memset(body + 8 + 32, 0, padded);
	    memcpy(body + 8 + 32, vendor, n);
	    total = total - oldPadded + padded;
	    Put16(body + 24, (unsigned)n, big);
	    Put16(body + 6, (unsigned)((total - 8) / 4), big);
	}
    }
    int ok = WriteFully(client, body, total);
    free(body);
    return ok;
}

/* Relays one client to the server, its setup answer bearing the vendor. */
static void Relay(int client, const char *vendor, size_t n)
{
    int server = ConnectToServer();
    unsigned char prefix[12];
    if (server < 0 || !ReadFully(client, prefix, sizeof prefix)) {
	return;
    }
    int big = prefix[0] == 'B';
    size_t auth = ((Get16(prefix + 6, big) + 3) & ~3u) + ((Get16(prefix + 8, big) + 3) & ~3u);
    unsigned char *rest = malloc(auth + 1);
    int ok = rest != NULL && ReadFully(client, rest, auth) && WriteFully(server, prefix, 12)
	    && WriteFully(server, rest, auth) && PassSetupAnswer(server, client, big, vendor, n);
    free(rest);
    struct pollfd fds[2] = {{.fd = client, .events = POLLIN}, {.fd = server, .events = POLLIN}};
    unsigned char buf[65536];
    while (ok && poll(fds, 2, -1) > 0) {
	for (int i = 0; i < 2 && ok; i++) {
	    if (fds[i].revents) {
		ssize_t got = read(fds[i].fd, buf, sizeof buf);
		ok = got > 0 && WriteFully(fds[1 - i].fd, buf, (size_t)got);
	    }
	}
    }
}

/* TEXT with its \xHH escapes made bytes, in place; returns its length. */
static size_t Unescape(char *text)
{
    size_t n = 0;
    for (char *p = text; *p; n++) {
	if (p[0] == '\\' && p[1] == 'x' && isxdigit((unsigned char)p[2])
		&& isxdigit((unsigned char)p[3])) {
	    char hex[3] = {p[2], p[3], 0};
	    text[n] = (char)strtol(hex, NULL, 16);
	    p += 4;
	} else {
	    text[n] = *p++;
	}
    }
    return n;
}

static void Stop(int sig)
{
    (void)sig;
    stopped = 1;
}

int main(int argc, char **argv)
{
    const char *reason = argc == 3 && strcmp(argv[1], "refuse") == 0 ? argv[2] : NULL;
    char *vendor = argc == 3 && strcmp(argv[1], "vendor") == 0 ? argv[2] : NULL;
    size_t vendorLength = vendor ? Unescape(vendor) : 0;
    if (vendorLength > 255) {
	fprintf(stderr, "xstandin: the vendor is longer than 255 bytes\n");
	return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGCHLD, SIG_IGN);			  /* relaying children need no wait */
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
	    } else if (client >= 0 && vendor != NULL) {
		if (fork() == 0) {
		    close(listener);
		    Relay(client, vendor, vendorLength);
		    _exit(0);
		}
		close(client);
	    }
	}
    }
    unlink(socketPath);
    unlink(lockPath);
    return 0;
}
