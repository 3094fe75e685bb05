#pragma once
// The C interface of a card scheduler plug-in: a shared object the card gate loads with dlopen from the path
// the gate was handed, then reaches through the symbols below (looked up with dlsym by these exact names).
//
// Values cross the interface as UTF-8 JSON texts, so a scheduler may answer maps, lists and its opaque claims
// in whatever shape it likes:
// - every answer is a NUL-terminated JSON text allocated by the plug-in and given back with kv_gate_free;
// - every call that can fail takes a kv_gate_error*: on failure the call returns NULL (or non-zero) and fills
//   `kind` (a short name of the kind of failure, such as "RuntimeError") and `text` (what went wrong), both
//   NUL-terminated and cut to fit.
// Calls may come from any thread of the loading process; a plug-in guards its own state.
//
// Required symbols: kv_gate_config, kv_gate_status, kv_gate_should_yield, kv_gate_acquire, kv_gate_release,
// kv_gate_free. Optional: kv_gate_init (run once right after loading; a failure there leaves the plug-in
// unused).

#ifdef __cplusplus
extern "C" {
#endif

#define KV_GATE_KIND_MAX 64
#define KV_GATE_TEXT_MAX 512

typedef struct kv_gate_error {
    char kind[KV_GATE_KIND_MAX];
    char text[KV_GATE_TEXT_MAX];
} kv_gate_error;

// A line the scheduler wants said while it waits (handed to the caller's say callback), with the caller's
// context pointer passed back unchanged.
typedef void (*kv_gate_say_fn)(void* context, const char* line);

// "kv_gate_init": 0 when the plug-in is ready; non-zero with `error` filled when it cannot be used.
typedef int (*kv_gate_init_fn)(kv_gate_error* error);

// "kv_gate_config": a JSON object of the scheduler's own settings ("look_s", "poll_s", "app_wait_s" as
// numbers or numeric texts; missing keys take the caller's defaults).
typedef char* (*kv_gate_config_fn)(kv_gate_error* error);

// "kv_gate_status": a JSON object with the optional lists "engines" ([{"pipeline": name}, ...]: engines
// measured on the card) and "holding" ([{"pipeline": name, "hard": bool}, ...]: claims on the card).
typedef char* (*kv_gate_status_fn)(kv_gate_error* error);

// "kv_gate_should_yield": a JSON value that is false, null or "" when no pipeline ranked above `name` wants
// the card; otherwise a JSON text naming the pipeline that wants it.
typedef char* (*kv_gate_should_yield_fn)(const char* name, kv_gate_error* error);

// "kv_gate_acquire": returns once the card is `name`'s, however long that takes, and answers the claim as a
// JSON value (opaque to the caller; its truth says whether a claim is held).
//   hard       1: a hold for work (the scheduler waits for it however long); 0: a claim covering a start.
//   timeout_s  negative: no time limit (wait as long as it takes); 0: do not wait, leave a start cover.
//   say        may be NULL; the scheduler's own lines while it waits.
typedef char* (*kv_gate_acquire_fn)(const char* name, const char* stage, int hard, double timeout_s,
                                    kv_gate_say_fn say, void* say_context, kv_gate_error* error);

// "kv_gate_release": gives back the one claim `claim_json` (a JSON text as acquire answered it), or, when it
// is NULL, every claim `name` has. 0 on success, non-zero with `error` filled on failure.
typedef int (*kv_gate_release_fn)(const char* name, const char* claim_json, kv_gate_error* error);

// "kv_gate_free": gives back a text the plug-in answered.
typedef void (*kv_gate_free_fn)(char* text);

#ifdef __cplusplus
}
#endif
