// Splits the X screen into N monitors side by side, each WIDTH x HEIGHT, as
// a desktop with several displays reports them (RandR monitors), and holds
// them until it is ended or the X server goes: the X server forgets a
// client's monitors when the client goes. The first takes the screen's
// output, which retires the monitor that spanned the whole screen. Xvfb has
// a single output, and the xrandr tool lets go of its monitors as soon as it
// exits.
//
//   x-monitors N WIDTH HEIGHT
//
// Prints "ready N" once the monitors are in place.
//
//   x-monitors frames SECONDS
//
// Counts the frames a compositor shows over SECONDS (the changes to its
// overlay window) and prints them per second: how often it repainted the
// screens. Only libxcb is needed: the requests are written by hand.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <poll.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// Sends one request of an extension (its major opcode) and minor opcode;
// waits for its reply, or with no reply expected, for its error if any.
static uint8_t* request(xcb_connection_t* c, uint8_t major, uint8_t minor, const void* body, size_t length,
                        int hasReply)
{
    uint8_t buffer[64] = {0};
    buffer[0] = major;
    buffer[1] = minor;
    const uint16_t words = (uint16_t)((length + 4) / 4);
    memcpy(buffer + 2, &words, 2);
    memcpy(buffer + 4, body, length);
    struct iovec parts[3] = {{0}, {0}, {buffer, length + 4}};
    xcb_protocol_request_t shape = {.count = 1, .ext = NULL, .opcode = minor, .isvoid = !hasReply};
    const unsigned sequence = xcb_send_request(c, XCB_REQUEST_RAW, parts + 2, &shape);
    xcb_generic_error_t* error = NULL;
    uint8_t* reply = NULL;
    if (hasReply)
        reply = xcb_wait_for_reply(c, sequence, &error);
    else
        error = xcb_request_check(c, (xcb_void_cookie_t){sequence});
    if (error) {
        fprintf(stderr, "x-monitors: request %u.%u failed with error %u\n", major, minor, error->error_code);
        exit(1);
    }
    return reply;
}

static void put32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }
static void put16(uint8_t* at, uint16_t value) { memcpy(at, &value, 2); }

// The major opcode of an extension, and its first event; exits without it.
static uint8_t extension(xcb_connection_t* c, const char* name, uint8_t* firstEvent)
{
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(c, xcb_query_extension(c, (uint16_t)strlen(name), name), NULL);
    if (!reply || !reply->present) {
        fprintf(stderr, "x-monitors: no %s\n", name);
        exit(1);
    }
    const uint8_t major = reply->major_opcode;
    if (firstEvent)
        *firstEvent = reply->first_event;
    free(reply);
    return major;
}

// QueryVersion: an extension answers as the version the client speaks.
static void speak(xcb_connection_t* c, uint8_t major, uint32_t version, uint32_t revision)
{
    uint8_t body[8];
    put32(body, version);
    put32(body + 4, revision);
    free(request(c, major, 0, body, sizeof body, 1));
}

// A request about one window, answered.
static uint8_t* ask(xcb_connection_t* c, uint8_t major, uint8_t minor, xcb_window_t window)
{
    uint8_t body[4];
    put32(body, window);
    return request(c, major, minor, body, sizeof body, 1);
}

static int countFrames(xcb_connection_t* c, xcb_window_t root, double seconds)
{
    uint8_t damageEvent = 0;
    const uint8_t composite = extension(c, "Composite", NULL);
    const uint8_t damage = extension(c, "DAMAGE", &damageEvent);
    speak(c, damage, 1, 1);
    // GetOverlayWindow: where the compositor shows its frames.
    uint8_t* overlay = ask(c, composite, 7, root);
    uint32_t target = 0;
    memcpy(&target, overlay + 8, 4);
    free(overlay);
    // DamageCreate, raw rectangles: an event for every drawing.
    uint8_t create[12] = {0};
    put32(create, xcb_generate_id(c));
    put32(create + 4, target);
    create[8] = 0;
    request(c, damage, 1, create, sizeof create, 0);
    // A frame is a run of drawings with no pause of a millisecond in it.
    const int fd = xcb_get_file_descriptor(c);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long frames = 0;
    int inFrame = 0;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed = (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
        if (elapsed >= seconds)
            break;
        xcb_generic_event_t* event;
        int drew = 0;
        while ((event = xcb_poll_for_event(c))) {
            drew |= (event->response_type & 0x7f) == damageEvent;
            free(event);
        }
        if (drew && !inFrame)
            ++frames;
        if (drew)
            inFrame = 1;
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, inFrame ? 1 : 50) == 0)
            inFrame = 0;
        if (xcb_connection_has_error(c))
            return 1;
    }
    printf("%.1f\n", (double)frames / seconds);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "frames") == 0) {
        xcb_connection_t* c = xcb_connect(NULL, NULL);
        if (xcb_connection_has_error(c))
            return 1;
        return countFrames(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, atof(argv[2]));
    }
    if (argc != 4) {
        fprintf(stderr, "usage: x-monitors N WIDTH HEIGHT | x-monitors frames SECONDS\n");
        return 2;
    }
    const int count = atoi(argv[1]), width = atoi(argv[2]), height = atoi(argv[3]);
    if (count < 1 || count > 16 || width < 1 || height < 1 || count * width > 32767 || height > 32767) {
        fprintf(stderr, "x-monitors: sizes out of range\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x-monitors: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint8_t randr = extension(c, "RANDR", NULL);
    speak(c, randr, 1, 6);

    // GetScreenResourcesCurrent: the first output follows the CRTCs.
    uint8_t* resources = ask(c, randr, 25, root);
    uint16_t crtcs = 0, outputs = 0;
    memcpy(&crtcs, resources + 16, 2);
    memcpy(&outputs, resources + 18, 2);
    uint32_t output = 0;
    if (outputs > 0)
        memcpy(&output, resources + 32 + 4 * crtcs, 4);
    free(resources);

    for (int i = 0; i < count; ++i) {
        char name[16];
        snprintf(name, sizeof name, "MON-%d", i + 1);
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
        // SetMonitor: the root, then the monitor: name, primary, automatic,
        // output count, x, y, width, height, millimetres, outputs.
        uint8_t body[32] = {0};
        const int withOutput = i == 0 && output != 0;
        put32(body, root);
        put32(body + 4, atom->atom);
        body[8] = i == 0;
        put16(body + 10, (uint16_t)withOutput);
        put16(body + 12, (uint16_t)(i * width));
        put16(body + 16, (uint16_t)width);
        put16(body + 18, (uint16_t)height);
        put32(body + 20, (uint32_t)width / 4);
        put32(body + 24, (uint32_t)height / 4);
        put32(body + 28, output);
        free(atom);
        request(c, randr, 43, body, withOutput ? 32 : 28, 0);
    }
    printf("ready %d\n", count);
    fflush(stdout);
    // Until it is ended or the X server goes.
    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c)))
        free(event);
    return 0;
}
