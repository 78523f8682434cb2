/* GIF files: the reader (opengif, readgif, fermgif) and the writer with colour quantisation
   (creategif, writegif, fermgif), around one handle per open file. Neither is re-entrant: the
   quantiser works on process-wide state during one call.

   Errors of the file routines are raised through the host (InterfError) by gif_err, which
   releases the handle first: a routine that fails leaves *handle null (or returns null), and
   nothing more may be done with it. Messages of the decoder about damaged image data go to the
   standard error stream only; the image is then returned with its undecoded pixels 0. */
#ifndef VORTANE_GIF_H
#define VORTANE_GIF_H

#include <stdint.h>
#include <stdio.h>

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* One open GIF file. Allocated zero-filled by opengif or creategif, released by fermgif. */
typedef struct gif_handle {
  char name[256];       /* the path given (a path must be shorter than 256 bytes) */
  FILE *stream;         /* the open file, or the standard input / output */
  int32_t width;        /* image width in pixels */
  int32_t height;       /* image height in pixels */
  int32_t size;         /* bytes of data: width * height (one byte per pixel) */
  int32_t bits;         /* bits per pixel, 1 ... 8 */
  unsigned char *data;  /* colour indices, rows top to bottom; owned by the handle */
  void *aux;            /* spare buffer, freed with the handle when set */
  int32_t ncolors;      /* colour-table entries (0: no colour table) */
  int16_t interlace;    /* non-zero for an interlaced image (reader) */
  int16_t gif89;        /* 1 for a "GIF89a" file */
  unsigned char red[256], green[256], blue[256]; /* colour table */
} gif_handle;

/* Largest number of pixels the reader accepts (16384 x 16384). */
#define VORTANE_GIF_MAX_PIXELS (1 << 28)

/* ---- reader ---------------------------------------------------------------------------- */

/* Opens path (null or "<": the standard input) and reads up to the first image's data: the
   signature ("GIF8..", gif89 when the fifth byte is '9'), the screen descriptor (bits = size
   field + 1, the global colour table when present), extensions (all skipped), then the image
   descriptor (width, height, interlace flag, a local colour table over the global one). Returns
   the handle with a zero-filled pixel buffer of width * height bytes, or null after an error has
   been raised: "open err %d on %s\n", "%s: not a GIF file\n", "incorrect GIF file %s\n",
   "could not read GIF colormap\n", "GIF read err %d\n", "could not read GIF image format\n",
   "Terminator char found!!\n", "bad info in GIF file\n", and also "GIF file name too long (%d
   bytes)\n" for a path of 256 bytes or more, "empty GIF image (%d x %d)\n" for a zero width or
   height and "GIF image too large (%d x %d)\n" beyond VORTANE_GIF_MAX_PIXELS pixels. */
VORTANE_API gif_handle *opengif(const char *path);

/* Decodes the pixels (LZWDecode), then puts interlaced rows in natural order (as un_interlace).
   When decoding is refused or stopped through the progress handler (runtime.h), or the reordered
   rows cannot be allocated ("malloc error\n" through gif_err), the handle is released and
   *handle becomes null. */
VORTANE_API void readgif(gif_handle **handle);

/* GIF variable-length LZW decoding of the image data into data (size pixels). Reads the initial
   code size (2 ... 11; another raises "bad LZW code size %d in GIF file\n", releases the handle
   and returns 0), then codes least-significant bit first from the data sub-blocks. Decoding
   stops at the end code, at the end of the sub-blocks, at a code that refers to no entry yet
   ("GIF LZW code %d refers to no entry\n" on standard error) or when size pixels are written;
   pixels not decoded stay 0. The code table never grows beyond 4096 entries: a stream that goes
   on without a clear code keeps decoding with the full table. Returns 1 after decoding, 0 after
   a refused code size or for a handle without stream or data (nothing is read then); a stop
   through the progress handler releases the handle, without a message, and returns 0. */
VORTANE_API int LZWDecode(gif_handle **handle);

/* Reorders data from interlaced row order (passes from rows 0, 4, 2, 1 with steps 8, 8, 4, 2)
   to natural order, in a new buffer that replaces data. Does nothing for a null handle or data;
   when the new buffer cannot be allocated, writes "malloc error\n" and leaves data as it is. */
VORTANE_API void un_interlace(gif_handle *handle);

/* Reads the next data sub-block into buf: returns its length (0 for the block terminator), or
   -1 at the end of the file after "GIF block count read err %d\n" on standard error (and, with
   no message, for a null handle, stream or buffer). A short block writes "GIF block read (%d)
   errno %d\n" and returns the bytes read. */
VORTANE_API int gif_rdblock(gif_handle **handle, char buf[255]);

/* Formats the message (at most 1023 bytes; its arguments may point into the handle), releases
   the handle (fermgif) and raises the message through InterfError. code is not used. Returns 0. */
VORTANE_API int gif_err(gif_handle **handle, int code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

/* Closes the stream (the standard streams are flushed, not closed), frees data, aux and the
   handle, and sets *handle to null. Does nothing for a null pointer or handle. */
VORTANE_API void fermgif(gif_handle **handle);

/* ---- writer ---------------------------------------------------------------------------- */

/* Creates (or truncates) path (null or ">": the standard output) and writes everything up to the
   image data: the signature ("GIF89a" when comment is non-empty, else "GIF87a"), the screen
   descriptor with a global colour table, the comment extension (sub-blocks of at most 255
   bytes), a graphic control extension when transparent >= 0 (that index transparent), and the
   image descriptor (no local table, not interlaced). Returns the handle for writegif, or null
   after an error has been raised.
   quant = 0: pixels are width * height colour indices into the ncolors entries of red, green,
   blue (at most 256 are used); the handle keeps its own copy of the pixels.
   quant != 0: pixels are width * height red, green, blue byte triples, quantised to at most
   ncolors colours (quantize; quant < 0 forces the median cut, nodither != 0 maps without
   dithering); the caller's buffer is only read.
   The table has 2^bits entries, the smallest power of two (at least 2) that holds the colours
   (entries beyond them are 0); a single colour is written with a 2-entry table. A palette of 0
   colours (quant = 0) writes no global table and 8 bits per pixel; a negative count (quant = 0)
   raises "creategif: bad number of colors\n".
   transparent >= 0 writes that index as transparent; above 255 (the index is one byte) it
   raises "creategif: bad transparent index %d\n" before anything is written.
   Errors: "create err %d on %s\n", "GIF file name too long (%d bytes)\n", "creategif: bad
   image size %d x %d\n" (width or height outside 1 ... 65535, or null pixels),
   "creategif: pixel index %d beyond the %d colours\n" (quant = 0), "write err %d\n",
   "GIF Truncated write (%d -> %d)\n", "malloc error\n". */
VORTANE_API gif_handle *creategif(const char *path, unsigned char *pixels, int width, int height, int quant,
                                  int nodither, int ncolors, int transparent, const char *comment,
                                  unsigned char red[], unsigned char green[], unsigned char blue[]);

/* Writes the LZW minimum code size (max(bits, 2)), the compressed pixels (LZWEncode), the block
   terminator and the trailer. Returns 0; after a failed write the handle has been released
   (*handle is null) and the error raised. */
VORTANE_API int writegif(gif_handle **handle);

/* Writes len bytes to the handle's stream; returns the bytes written (0 for len <= 0 or a null
   handle). A failed write raises "write err %d\n", a short one "GIF Truncated write (%d ->
   %d)\n", and releases the handle. */
VORTANE_API int gif_write(gif_handle **handle, const unsigned char *buf, int len);

/* GIF LZW compression of data (size pixels of bits bits) into data sub-blocks of 254 bytes: a
   clear code first, codes least-significant bit first, widths growing from max(bits, 2) + 1 to
   12 bits, a clear code when the table would reach 4096 entries, then the end code. Returns 0. */
VORTANE_API int LZWEncode(gif_handle **handle);

/* ---- colour quantisation ---------------------------------------------------------------- */

/* Maps width * height rgb triples to at most maxcolors (cut to 256) palette entries: out
   receives one index per pixel, red, green, blue (256 entries each) the palette, *ncolors its
   size. Unless flags bit 1 is set, an image of at most maxcolors distinct colours keeps them
   exactly (tstnbcols); otherwise the median cut on a 32 x 32 x 32 histogram (makehisto,
   splitcubes, makecmap) chooses the palette, and pixels are mapped to it with Floyd-Steinberg
   dithering (dither), or without it when flags bit 0 is set (applycmap). Writes nothing, and
   *ncolors = 0, for null arrays or a size below 1. */
VORTANE_API void quantize(unsigned char rgb[], unsigned char out[], int width, int height, int maxcolors,
                          int *ncolors, int flags, unsigned char red[], unsigned char green[], unsigned char blue[]);

/* The steps of quantize, on the state of the quantize call in progress. Outside one (a native
   caller's own call) they do nothing and return 0 or -1.
   tstnbcols: 1 when the image has at most maxcolors (<= 256) distinct colours, which then
     become the palette in ascending order of r * 65536 + g * 256 + b, each pixel the index of
     its colour; else 0.
   makehisto: counts the pixels of each cell (r >> 3, g >> 3, b >> 3); the first box bounds the
     occupied cells.
   splitcubes: splits the most populated box (biggestcube) until there are maxcolors boxes or
     none can be split.
   biggestcube: the box, not a single cell, with the most pixels (the first on ties), or -1.
   splitcube(box): splits box along its longest axis (red, green, blue on ties) with rsplit,
     gsplit or bsplit: at the first occupied slice where the pixels counted from the low end reach
     half the box's pixels; each part is shrunk to its occupied cells (cubmmx).
   makecmap: the cell-to-colour map (findcolor for each box; cells outside every box -1) and the
     palette: the colour of each box's centre cell, floor((low + floor(extent / 2)) * 255 / 31).
   applycmap: each pixel takes the colour of its cell.
   dither: serpentine Floyd-Steinberg error diffusion (7, 3, 5, 1 sixteenths, rounded); a pixel
     whose cell has no colour yet gives that cell its nearest colour.
   nearest: the palette entry minimising 20 dr^2 + 39 dg^2 + 8 db^2 (the first on ties).
   tstcub: does nothing. */
VORTANE_API int tstnbcols(int maxcolors);
VORTANE_API void makehisto(void);
VORTANE_API void splitcubes(void);
VORTANE_API int biggestcube(void);
VORTANE_API void splitcube(int box);
VORTANE_API void rsplit(int box);
VORTANE_API void gsplit(int box);
VORTANE_API void bsplit(int box);
VORTANE_API void cubmmx(int box);
VORTANE_API void makecmap(void);
VORTANE_API void findcolor(int box);
VORTANE_API void applycmap(void);
VORTANE_API void dither(void);
VORTANE_API int nearest(int r, int g, int b);
VORTANE_API void tstcub(void);

VORTANE_END_DECLS

#endif
