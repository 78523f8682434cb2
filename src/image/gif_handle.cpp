// The GIF handle shared by the reader and the writer: its release and the one error path.
//
// Every error of the GIF file routines ends the same way: the handle is released, then the
// message is raised through the host. A routine that receives the handle by address sees it
// null afterwards and must stop using it; this is how the writer's later steps know that an
// earlier write failed.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "gif_internal.hpp"
#include "vortane/bridge.h"
#include "vortane/gif.h"

namespace vortane::gif {

bool is_standard_stream(const std::FILE* stream) { return stream == stdin || stream == stdout || stream == stderr; }

}  // namespace vortane::gif

extern "C" {

VORTANE_API void fermgif(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr) return;
  gif_handle* h = *handle;
  if (h->stream != nullptr) {
    // The standard streams belong to the process: flush them, never close them.
    if (vortane::gif::is_standard_stream(h->stream)) std::fflush(h->stream);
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
