/* A sensor library that breaks its contract, in plain C like the vendor library it stands in
 * for. It serves one roll-capable scanner at index 0 and misbehaves in the way its build
 * switch names (see CMakeLists.txt):
 *   WIDE_QUERY_INFO   QueryInfo writes a 4 KiB record (and notes whether it was handed zeroed)
 *   LATE_CALLBACKS    after Capture has returned, a thread of its own goes on calling the last
 *                     callback it was given, SetCallback(null) notwithstanding, until Destroy
 *   ENDLESS_CAPTURE   Capture ignores every answer and the time-out and never returns
 * The test_misbehaving_* exports tell the tests what the station did. */
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define TABLE_SIZE 28
#define IMAGE_BYTES (600 * 600)
#define INFO_BYTES 4096
#define ABANDON 101

typedef void (*slot_fn)(void);

struct progress {
    uint8_t reserved[8];
    uint32_t quality;
    int32_t status;
};
typedef int (*progress_callback)(void* context, const struct progress* info);

struct sensor {
    const slot_fn* table;
    _Atomic(progress_callback) callback;
    _Atomic(void*) context;
    pthread_t late_thread;
    int late_running;
};

static atomic_int query_info_calls, query_info_zeroed;
static atomic_int late_calls, late_others; /* late calls, and those not answered 101 */
static atomic_int endless_frames;
__attribute__((unused)) static atomic_int endless_abandons;
static atomic_int stop_late;

__attribute__((unused)) static void sleep_ms(int ms) {
    struct timespec t = {0, ms * 1000000L};
    nanosleep(&t, NULL);
}

static int frame_call(struct sensor* self) {
    progress_callback callback = atomic_load(&self->callback);
    if (callback == NULL) return 0;
    struct progress info;
    memset(&info, 0, sizeof info);
    info.quality = 0; /* never a good frame: an automatic flat capture does not end by itself */
    return callback(atomic_load(&self->context), &info);
}

static int trap(struct sensor* self) {
    (void)self;
    return -1;
}

static int sensor_open(struct sensor* self, int index, int flags) {
    (void)self;
    (void)flags;
    return index == 0 ? 0 : 1;
}

static int sensor_query_info(struct sensor* self, void* info) {
    (void)self;
    ++query_info_calls;
#ifdef WIDE_QUERY_INFO
    {
        const uint8_t* bytes = info;
        int zeroed = 1;
        for (int i = 0; i < INFO_BYTES; ++i) zeroed &= bytes[i] == 0;
        query_info_zeroed += zeroed;
        memset(info, 0xCD, INFO_BYTES);
    }
#else
    memset(info, 0xCD, 256);
#endif
    return 0;
}

static int sensor_accept(struct sensor* self) {
    (void)self;
    return 0;
}

static int sensor_set_option(struct sensor* self, uint8_t option, uint8_t value) {
    (void)self;
    (void)option;
    (void)value;
    return 0;
}

#ifdef LATE_CALLBACKS
static void* call_late(void* arg) {
    struct sensor* self = arg;
    while (!atomic_load(&stop_late)) {
        if (frame_call(self) != ABANDON) ++late_others;
        ++late_calls;
        sleep_ms(1);
    }
    return NULL;
}
#endif

static int sensor_capture(struct sensor* self, uint8_t* image, int timeout_ms, void* window,
                          int mode) {
    (void)timeout_ms;
    (void)window;
    (void)mode;
    memset(image, 128, IMAGE_BYTES);
#ifdef ENDLESS_CAPTURE
    for (;;) { /* the station's answers and the time-out change nothing */
        const int answer = frame_call(self);
        ++endless_frames;
        if (answer == ABANDON && endless_abandons++ == 0)
            fputs("misbehaving sensor: abandon answered, capturing on\n", stderr);
        sleep_ms(2);
    }
    return 0; /* never reached */
#else
    for (int frame = 0; frame < 3; ++frame)
        if (frame_call(self) == 54) break;
#ifdef LATE_CALLBACKS
    if (!self->late_running) {
        self->late_running = pthread_create(&self->late_thread, NULL, call_late, self) == 0;
    }
#endif
    return 54;
#endif
}

static int sensor_set_callback(struct sensor* self, int kind, progress_callback callback,
                               void* context) {
    (void)kind;
#ifdef LATE_CALLBACKS
    if (callback == NULL) return 0; /* the contract says clear; this library does not */
#endif
    atomic_store(&self->context, context);
    atomic_store(&self->callback, callback);
    return 0;
}

static int sensor_device_kind(struct sensor* self) {
    (void)self;
    return 7;
}

static int sensor_control(struct sensor* self, int command, int a, int b, void* in, int c,
                          void* out) {
    (void)self;
    (void)command;
    (void)a;
    (void)b;
    (void)in;
    (void)c;
    (void)out;
    return 0;
}

static slot_fn sensor_table[TABLE_SIZE];

int CreateISensor(void* scratch, struct sensor** out) {
    (void)scratch;
    for (int i = 0; i < TABLE_SIZE; ++i) sensor_table[i] = (slot_fn)trap;
    sensor_table[1] = (slot_fn)sensor_open;
    sensor_table[4] = (slot_fn)sensor_query_info;
    sensor_table[11] = (slot_fn)sensor_accept;
    sensor_table[16] = (slot_fn)sensor_set_option;
    sensor_table[21] = (slot_fn)sensor_capture;
    sensor_table[23] = (slot_fn)sensor_set_callback;
    sensor_table[25] = (slot_fn)sensor_accept;
    sensor_table[26] = (slot_fn)sensor_control;
    sensor_table[27] = (slot_fn)sensor_device_kind;
    struct sensor* self = calloc(1, sizeof *self);
    self->table = sensor_table;
    *out = self;
    return 0;
}

void DestroyISensor(struct sensor* self) {
    if (self == NULL) return;
    if (self->late_running) {
        atomic_store(&stop_late, 1);
        pthread_join(self->late_thread, NULL);
        atomic_store(&stop_late, 0);
    }
    free(self);
}

int test_misbehaving_query_info_calls(void) { return query_info_calls; }
int test_misbehaving_query_info_zeroed(void) { return query_info_zeroed; }
int test_misbehaving_late_calls(void) { return late_calls; }
int test_misbehaving_late_others(void) { return late_others; }
void test_misbehaving_reset_late(void) {
    late_others = 0;
    late_calls = 0;
}
int test_misbehaving_endless_frames(void) { return endless_frames; }
