/*
 * Runs one script inside a Duktape heap whose memory goes through the three allocator functions
 * here. They share one Budget, which evaluate keeps on its stack and passes to the engine as the
 * heap's user data. evaluate strips the engine's extras, sets the global input, compiles and calls
 * the script under protection, then turns the result into text in a second protected step. Errors
 * inside those steps come back as a failed Evaluation. An engine error outside them reaches fatal,
 * which writes the answer itself and ends the process.
 */
#include "JavaScriptEvaluation.h"

#include <duktape.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvex::javascript {

namespace {

// Every block carries its size in front, so that frees and reallocations keep the count exact.
struct Budget {
    // Counts the bytes the engine asks for; the header in front of each block is not charged.
    size_t limit = 0;
    size_t used = 0;
};

// The header is as wide as the strictest alignment, although it holds just a size_t, so that the
// pointer handed to the engine stays aligned for any type, as malloc's own would be.
constexpr size_t kHeader = alignof(std::max_align_t);

void* allocate(void* data, duk_size_t size) {
    auto* budget = static_cast<Budget*>(data);
    // Reaching the limit exactly is allowed: with a limit of 100 and 90 used, a request for 10
    // succeeds and one for 11 gets null. The engine takes null as a failed allocation.
    if (size == 0 || budget->used + size > budget->limit) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    // Charged after malloc has succeeded, so a failed request leaves the count as it was.
    budget->used += size;
    return block + kHeader;
}

void release(void* data, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* budget = static_cast<Budget*>(data);
    // The engine knows just the address behind the header, so step back to the one malloc gave;
    // free accepts no other.
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    budget->used -= size;
    std::free(block);
}

void* reallocate(void* data, void* pointer, duk_size_t size) {
    if (pointer == nullptr) {
        return allocate(data, size);
    }
    if (size == 0) {
        release(data, pointer);
        return nullptr;
    }
    auto* budget = static_cast<Budget*>(data);
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    // Only growth is checked, and only by the difference: with a limit of 100 and 90 used, a block
    // of 40 may grow to 50 but not to 51. Testing size > old first also keeps the unsigned
    // subtraction from wrapping when a block shrinks.
    if (size > old && budget->used + (size - old) > budget->limit) {
        return nullptr;
    }
    // On failure realloc leaves the old block valid with its header intact, so returning null
    // without touching the count keeps both in step.
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (grown == nullptr) {
        return nullptr;
    }
    // realloc carried the old size over in the header; release would subtract the wrong amount if
    // it stayed.
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - old + size;
    return grown + kHeader;
}

// A fatal error of the engine (it cannot go on) ends this process with a line its parent reads.
void fatal(void*, const char* message) {
    std::fputs("{\"ok\":false,\"error\":\"The script's engine failed: ", stdout);
    for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
        // The message goes inside a JSON string written by hand, so quotes and backslashes are
        // escaped, and control characters, which JSON does not allow raw, are dropped below.
        if (*c == '"' || *c == '\\') {
            std::fputc('\\', stdout);
        }
        if (static_cast<unsigned char>(*c) >= 0x20) {
            std::fputc(*c, stdout);
        }
    }
    std::fputs("\"}\n", stdout);
    // _Exit runs no destructors or exit handlers and need not flush streams, so the line has to be
    // pushed out first.
    std::fflush(stdout);
    std::_Exit(3);
}

struct HeapDeleter {
    void operator()(duk_context* context) const { duk_destroy_heap(context); }
};

// The value on top of the stack as text, replacing it.
duk_ret_t valueAsText(duk_context* context, void*) {
    // Runs through duk_safe_call, because encoding or converting a value can call the script's own
    // toJSON or toString, which may throw. Functions are kept out of the JSON branch and become
    // their source-like string form.
    if (duk_is_undefined(context, -1) || duk_is_null(context, -1)) {
        duk_pop(context);
        duk_push_string(context, "");
    } else if (duk_is_object(context, -1) && !duk_is_function(context, -1)) {
        duk_json_encode(context, -1);
        // Encoding can itself give undefined, for example when toJSON returns it; that counts as
        // empty text too.
        if (duk_is_undefined(context, -1)) {
            duk_pop(context);
            duk_push_string(context, "");
        }
    } else {
        duk_to_string(context, -1);
    }
    return 1;
}

}  // namespace

Evaluation evaluate(std::string_view script, std::string_view input, size_t memoryLimit) {
    // Declared before the heap so that it is destroyed after it: tearing down the heap calls
    // release, which still writes to the budget.
    Budget budget{.limit = memoryLimit};
    std::unique_ptr<duk_context, HeapDeleter> heap(
        duk_create_heap(allocate, reallocate, release, &budget, fatal));
    if (!heap) {
        return {false, "The script's engine could not start within the memory limit"};
    }
    duk_context* context = heap.get();
    // Whatever a build of the engine adds beyond the language goes: printing would write into
    // the answer's stream, and modules would read files.
    for (const char* name : {"print", "alert", "require"}) {
        duk_push_global_object(context);
        duk_del_prop_string(context, -1, name);
        duk_pop(context);
    }
    // The lookup pushes a value even when the name is missing (undefined then), so the pop after
    // the block balances the stack in both cases.
    if (duk_get_global_string(context, "Duktape") != 0) {
        duk_del_prop_string(context, -1, "modSearch");
        duk_del_prop_string(context, -1, "modLoaded");
    }
    duk_pop(context);
    duk_push_lstring(context, input.data(), input.size());
    duk_put_global_string(context, "input");

    duk_push_lstring(context, script.data(), script.size());
    duk_push_string(context, "script");
    Evaluation evaluation;
    // Eval mode makes the compiled function return the value of the last statement. Compiling
    // replaces source and file name with that function, and the call replaces the function with
    // its result. Whichever step fails leaves its error on top of the stack, and a failed compile
    // skips the call.
    if (duk_pcompile(context, DUK_COMPILE_EVAL) != 0 || duk_pcall(context, 0) != 0) {
        // Errors carry their line ("SyntaxError: ... (line 3)").
        evaluation.ok = false;
        duk_safe_to_string(context, -1);
        evaluation.text = duk_get_string(context, -1);
        // Duktape reports a refused allocation as an error with this text, which would mean little
        // to the script's writer.
        if (evaluation.text.find("alloc failed") != std::string::npos) {
            evaluation.text = "The script used more than its memory limit";
        }
        return evaluation;
    }
    // Takes the script's value as its one argument and leaves one result: the text, or the error
    // thrown while converting.
    if (duk_safe_call(context, valueAsText, nullptr, 1, 1) != 0) {
        duk_safe_to_string(context, -1);
        return {false, duk_get_string(context, -1)};
    }
    duk_size_t length = 0;
    const char* text = duk_get_lstring(context, -1, &length);
    // The length is passed along so that text with zero bytes inside is kept whole, and the copy
    // is made before the heap that owns the text is destroyed.
    return {true, std::string(text != nullptr ? text : "", length)};
}

}  // namespace orvex::javascript
