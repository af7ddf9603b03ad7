/* A sensor library written in plain C, as a vendor without C++ could write one: the object is a
 * pointer to an array of function pointers laid out at the table positions the station calls,
 * each taking the object as its first argument. Every other position traps, so a call that lands
 * on a wrong position shows up in the call record. Built in variants (see CMakeLists.txt) that
 * fail in the ways a broken library can. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TABLE_SIZE 28
#define IMAGE_BYTES (600 * 600)

typedef void (*slot_fn)(void);

struct progress {
    uint8_t reserved[8];
    uint32_t quality;
    int32_t status;
};
typedef int (*progress_callback)(void* context, const struct progress* info);

struct sensor {
    const slot_fn* table; /* where a C++ object keeps its virtual table pointer */
    progress_callback callback;
    void* context;
    int open_index;
};

static char call_record[8192];
static int live_objects;

static void record(const char* format, ...) {
    size_t used = strlen(call_record);
    va_list args;
    va_start(args, format);
    vsnprintf(call_record + used, sizeof call_record - used, format, args);
    va_end(args);
}

#define TRAP(n)                                     \
    static int trap_##n(struct sensor* self) {      \
        (void)self;                                 \
        record("trap%d;", n);                       \
        return -1;                                  \
    }
TRAP(0) TRAP(2) TRAP(3) TRAP(5) TRAP(6) TRAP(7) TRAP(8) TRAP(9) TRAP(10) TRAP(12) TRAP(13)
TRAP(14) TRAP(15) TRAP(17) TRAP(18) TRAP(19) TRAP(20) TRAP(22) TRAP(24)

static int sensor_open(struct sensor* self, int index, int flags) {
    record("Open(%d,%d);", index, flags);
    if (index != 3) return 1;
    self->open_index = index;
    return 0;
}

static int sensor_query_info(struct sensor* self, void* info) {
    record("QueryInfo;");
    memset(info, 0xAB, 256);
    return self->open_index >= 0 ? 0 : 1;
}

static int sensor_prepare(struct sensor* self, uint8_t mode) {
    (void)self;
    record("Prepare(%u);", (unsigned)mode);
    return 0;
}

static int sensor_set_option(struct sensor* self, uint8_t option, uint8_t value) {
    (void)self;
    record("SetOption(%u,%u);", (unsigned)option, (unsigned)value);
    return 0;
}

/* Three frames of quality 20, 40, 60; the callback's answer 54 stops early. */
static int sensor_capture(struct sensor* self, uint8_t* image, int timeout_ms, void* window,
                          int mode) {
    record("Capture(%d,%s,%d);", timeout_ms, window ? "window" : "null", mode);
    for (int frame = 1; frame <= 3; ++frame) {
        memset(image, 10 * frame, IMAGE_BYTES);
        if (self->callback == NULL) continue;
        struct progress info;
        memset(&info, 0xEE, sizeof info);
        info.quality = (uint32_t)(20 * frame);
        info.status = 0;
        int answer = self->callback(self->context, &info);
        record("answer%d;", answer);
        if (answer == 54) return 54;
    }
    return 0;
}

static int sensor_set_callback(struct sensor* self, int kind, progress_callback callback,
                               void* context) {
    record("SetCallback(%d,%s);", kind, callback ? "set" : "null");
    self->callback = callback;
    self->context = context;
    return 0;
}

static int sensor_close(struct sensor* self) {
    record("Close;");
    self->open_index = -1;
    return 0;
}

static int sensor_control(struct sensor* self, int command, int a, int b, void* in, int c,
                          void* out) {
    (void)self;
    record("Control(%d,%d,%d,%s,%d,%s);", command, a, b, in ? "ptr" : "null", c,
           out ? "ptr" : "null");
    return 0;
}

static int sensor_device_kind(struct sensor* self) {
    record("GetDeviceKind;");
    return self->open_index == 3 ? 5 : 0;
}

/* Unused in the variants whose factory makes no object. */
__attribute__((unused)) static const slot_fn sensor_table[TABLE_SIZE] = {
    (slot_fn)trap_0,           (slot_fn)sensor_open,      (slot_fn)trap_2,
    (slot_fn)trap_3,           (slot_fn)sensor_query_info, (slot_fn)trap_5,
    (slot_fn)trap_6,           (slot_fn)trap_7,           (slot_fn)trap_8,
    (slot_fn)trap_9,           (slot_fn)trap_10,          (slot_fn)sensor_prepare,
    (slot_fn)trap_12,          (slot_fn)trap_13,          (slot_fn)trap_14,
    (slot_fn)trap_15,          (slot_fn)sensor_set_option, (slot_fn)trap_17,
    (slot_fn)trap_18,          (slot_fn)trap_19,          (slot_fn)trap_20,
    (slot_fn)sensor_capture,   (slot_fn)trap_22,          (slot_fn)sensor_set_callback,
    (slot_fn)trap_24,          (slot_fn)sensor_close,     (slot_fn)sensor_control,
    (slot_fn)sensor_device_kind,
};

#ifndef FACTORY_RESULT
#define FACTORY_RESULT 0
#endif

#ifndef OMIT_CREATE
int CreateISensor(void* scratch, struct sensor** out) {
    (void)scratch;
    record("Create;");
#ifdef FACTORY_GIVES_NO_OBJECT
    *out = NULL;
    return 0;
#else
    struct sensor* self = calloc(1, sizeof *self);
    self->table = sensor_table;
    self->open_index = -1;
    ++live_objects;
    *out = self;
    return FACTORY_RESULT;
#endif
}
#endif

#ifndef OMIT_DESTROY
void DestroyISensor(struct sensor* self) {
    record("Destroy;");
    if (self != NULL) --live_objects;
    free(self);
}
#endif

const char* test_sensor_calls(void) { return call_record; }
void test_sensor_clear_calls(void) { call_record[0] = '\0'; }
int test_sensor_live_objects(void) { return live_objects; }
