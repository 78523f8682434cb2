// The giflib side of the GIF rows: decoding the same file with DGifSlurp, and encoding the same
// indexed image line by line with EGifPutLine, through the shared request loop.
#include <gif_lib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "peers/gif_input.hpp"
#include "peers/protocol.hpp"

namespace {

using vortane::peers::Bytes;
using vortane::peers::Call;
using vortane::peers::Workload;

// Volatile, so the compiler must keep the store of the decoded pixel.
volatile int g_sink = 0;

const Workload kWorkloads[] = {
    {"gif_read", nullptr,
     [](const Bytes& in) -> Call {
       // The returned call shares ownership: the file is removed only once the last copy of the
       // call is gone.
       auto file = std::make_shared<vortane::peers::ScratchFile>("giflib-read.gif");
       std::FILE* f = std::fopen(file->path.c_str(), "wb");
       if (f == nullptr) return nullptr;
       std::fwrite(in.data(), 1, in.size(), f);
       std::fclose(f);
       return [file] {
         int error = 0;
         GifFileType* gif = DGifOpenFileName(file->path.c_str(), &error);
         if (gif == nullptr) return;
         if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) g_sink = gif->SavedImages[0].RasterBits[0];
         DGifCloseFile(gif, &error);
       };
     }},
    {"gif_write", nullptr,
     [](const Bytes& in) -> Call {
       using vortane::peers::kGifSide;
       // Exactly 768 + 2048 * 2048 = 4195072 bytes; for another size the null call makes serve
       // answer with an error.
       if (in.size() != vortane::peers::kGifInput) return nullptr;
       auto image = std::make_shared<Bytes>(in);
       auto file = std::make_shared<vortane::peers::ScratchFile>("giflib-write.gif");
       return [image, file] {
         const unsigned char* p = image->data();
         GifColorType colours[256];
         // The palette is stored by planes: colour 1 takes bytes 1, 257 and 513.
         for (int k = 0; k < 256; ++k) colours[k] = {p[k], p[256 + k], p[512 + k]};
         int error = 0;
         // False lets an existing file be overwritten; time_call repeats this call on one path, so
         // true would fail from the second call on.
         GifFileType* gif = EGifOpenFileName(file->path.c_str(), false, &error);
         if (gif == nullptr) return;
         ColorMapObject* map = GifMakeMapObject(256, colours);
         // giflib wants the screen descriptor, then the image descriptor, then the rows; the null
         // map below makes the image use this global one.
         EGifPutScreenDesc(gif, kGifSide, kGifSide, 8, 0, map);
         EGifPutImageDesc(gif, 0, 0, kGifSide, kGifSide, false, nullptr);
         for (int r = 0; r < kGifSide; ++r)
           EGifPutLine(gif, const_cast<GifPixelType*>(p + vortane::peers::kGifPalette + static_cast<std::size_t>(r) * kGifSide),
                       kGifSide);
         EGifCloseFile(gif, &error);
         // The screen descriptor holds its own copy of the map, so this one is still ours to free.
         GifFreeMapObject(map);
       };
     }},
};

}  // namespace

int main() {
  std::vector<const Workload*> all;
  for (const Workload& w : kWorkloads) all.push_back(&w);
  return vortane::peers::serve(all, false);
}
