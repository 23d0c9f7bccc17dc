// How long a program's GUI thread stays away from its event loop: pings one
// of its X windows (_NET_WM_PING, which a Qt program answers from its GUI
// thread's event loop) every INTERVAL ms for SECONDS, one ping at a time,
// and prints how long the answers took: the longest, the median, and how
// many took over 20 ms. A ping sent while the thread is busy is answered
// once it is back, so the longest answer is the longest time away, to
// within INTERVAL. Only libxcb is needed.
//
//   gui-stalls WINDOW SECONDS [INTERVAL]
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    free(reply);
    return a;
}

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: gui-stalls WINDOW SECONDS [INTERVAL]\n");
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const double interval = argc > 3 ? atof(argv[3]) : 5;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "gui-stalls: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer goes to the root window, to whoever listens there: Qt sends
    // it for structure notification, window managers' own for substructure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    const size_t most = (size_t)(seconds * 1000 / interval) + 2;
    double* answers = malloc(most * sizeof *answers);
    size_t count = 0;
    int lost = 0;
    const double end = now_ms() + seconds * 1000;
    for (uint32_t serial = 1; now_ms() < end && count < most; ++serial) {
        const double sent = now_ms();
        xcb_client_message_event_t event;
        memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial;
        event.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&event);
        xcb_flush(c);
        int answered = 0;
        // A program that does not answer within a second is counted lost.
        while (!answered && now_ms() < sent + 1000) {
            xcb_generic_event_t* e;
            while (!answered && (e = xcb_poll_for_event(c))) {
                const xcb_client_message_event_t* m = (const xcb_client_message_event_t*)e;
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == protocols &&
                    m->data.data32[0] == ping && m->data.data32[1] == serial) {
                    answers[count++] = now_ms() - sent;
                    answered = 1;
                }
                free(e);
            }
            if (xcb_connection_has_error(c)) {
                fprintf(stderr, "gui-stalls: the X connection broke\n");
                return 1;
            }
            if (!answered) {
                struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
                poll(&p, 1, 10);
            }
        }
        lost += !answered;
        const double next = sent + interval - now_ms();
        if (next > 0)
            poll(NULL, 0, (int)next);
    }
    if (count == 0) {
        printf("no answers (%d pings lost)\n", lost);
        return 1;
    }
    qsort(answers, count, sizeof *answers, by_value);
    int over = 0;
    for (size_t i = 0; i < count; ++i)
        over += answers[i] > 20;
    printf("longest %.1f ms, median %.2f ms, %d over 20 ms, %zu answers, %d lost\n", answers[count - 1],
           answers[count / 2], over, count, lost);
    free(answers);
    return 0;
}
