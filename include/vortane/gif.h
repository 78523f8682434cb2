/* GIF files: the reader (opengif, readgif, fermgif) and the writer with colour quantisation
   (creategif, writegif, fermgif), around one handle per open file.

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

/* Decodes the pixels (LZWDecode), then puts interlaced rows in natural order (un_interlace).
   When decoding is refused the handle is released and *handle becomes null. */
VORTANE_API void readgif(gif_handle **handle);

/* GIF variable-length LZW decoding of the image data into data (size pixels). Reads the initial
   code size (2 ... 11; another raises "bad LZW code size %d in GIF file\n", releases the handle
   and returns 0), then codes least-significant bit first from the data sub-blocks. Decoding
   stops at the end code, at the end of the sub-blocks, at a code that refers to no entry yet
   ("GIF LZW code %d refers to no entry\n" on standard error) or when size pixels are written;
   pixels not decoded stay 0. The code table never grows beyond 4096 entries: a stream that goes
   on without a clear code keeps decoding with the full table. Returns 1 after decoding, 0 after
   a refused code size or for a handle without stream or data (nothing is read then). */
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

VORTANE_END_DECLS

#endif
