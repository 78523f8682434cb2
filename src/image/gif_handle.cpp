// The GIF handle shared by the reader and the writer: its release and the one error path.
//
// Every error of the GIF file routines ends the same way: the handle is released, then the
// message is raised through the host. A routine that receives the handle by address sees it
// null afterwards and must stop using it; this is how the writer's later steps know that an
// earlier write failed.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gif_internal.hpp"
#include "support/allocation.hpp"
#include "vortane/bridge.h"
#include "vortane/gif.h"

namespace {

bool is_standard_stream(const std::FILE* stream) { return stream == stdin || stream == stdout || stream == stderr; }

}  // namespace

extern "C" {

VORTANE_API void fermgif(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr) return;
  gif_handle* h = *handle;
  if (h->stream != nullptr) {
    // The standard streams belong to the process: flush them, never close them.
    if (is_standard_stream(h->stream)) std::fflush(h->stream);
    else std::fclose(h->stream);
  }
  std::free(h->data);
  std::free(h->aux);
  std::free(h);
  *handle = nullptr;
}

VORTANE_API int gif_err(gif_handle** handle, int code, const char* format, ...) {
  // The message is formatted before the handle goes: its arguments may point into the handle.
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  fermgif(handle);
  InterfError(message);
  return 0;
}

}  // extern "C"

namespace vortane::gif {

gif_handle* new_handle(const char* path) {
  gif_handle* h = static_cast<gif_handle*>(vortane::allocate(sizeof(gif_handle), true));
  if (h == nullptr) return gif_err(&h, 0, "malloc error\n"), nullptr;
  if (path != nullptr) {
    const std::size_t len = std::strlen(path);
    if (len >= sizeof h->name) return gif_err(&h, 0, "GIF file name too long (%zu bytes)\n", len), nullptr;
    std::memcpy(h->name, path, len + 1);
  }
  return h;
}

}  // namespace vortane::gif
