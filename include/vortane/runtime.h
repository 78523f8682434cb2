/* The library's own runtime settings, beside the routines of the C interface: where engine
   diagnostics go, how the random generator is seeded, how long commands report progress and are
   stopped, and how many threads the engines may use. Every name is prefixed vortane_.

   Like the rest of the library these settings are process-wide and are meant to be set from the
   thread that runs the commands, between commands. */
#ifndef VORTANE_RUNTIME_H
#define VORTANE_RUNTIME_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* ---- Diagnostics ----
   Engine routines write one-line diagnostics ("MFAM_lslr arguments error\n", "malloc error\n")
   to the standard error stream, a few to standard output. A sink receives each line instead,
   with the stream it was meant for; nothing then reaches the streams. A null sink restores them. */
enum { VORTANE_STREAM_ERROR = 0, VORTANE_STREAM_OUTPUT = 1 };
typedef void (*vortane_diagnostic_sink)(void *context, int stream, const char *text);
VORTANE_API void vortane_set_diagnostic_sink(vortane_diagnostic_sink sink, void *context);

/* ---- Seeding ----
   The random commands seed the one generator from the calendar clock (in seconds) unless the
   caller seeded it. A clock reseed within the second it last seeded with is skipped, so that
   calls within one second continue the stream rather than repeat it. vortane_seed(s) seeds the
   generator with s (as srand48 does) and fixes it: every clock reseed is skipped until
   vortane_seed_from_clock(), and a program reproduces its draws from s. vortane_seed_from_clock()
   returns to clock seeding; the next random command then seeds from the clock.
   vortane_seed_is_fixed() is 1 while vortane_seed is in force, else 0. */
VORTANE_API void vortane_seed(unsigned int seed);
VORTANE_API void vortane_seed_from_clock(void);
VORTANE_API int vortane_seed_is_fixed(void);

/* ---- Progress and interruption ----
   A long command calls the handler now and then from the thread that called the dispatcher, with
   the fraction of its work done (0 to 1, never decreasing within a command). A handler that
   returns non-zero stops the command: it releases what it holds, pushes nothing and fails with
   "<command>: interrupted". A null handler (the default) costs nothing. The stop holds until
   the command ends; an exported routine called directly and stopped fails (returns its failure,
   prints nothing), and the stop then holds until the handler is set again. */
typedef int (*vortane_progress_handler)(void *context, double fraction);
VORTANE_API void vortane_set_progress_handler(vortane_progress_handler handler, void *context);

/* ---- Room on the host stack ----
   When a command is refused with "Sorry, No more Stack free" before it computes, the bytes of
   free host stack (counted from where its first output goes) that its outputs needed; 0 when the
   last command was not refused so. A host may grow its stack by that much and call again. */
VORTANE_API double vortane_stack_needed(void);

/* ---- Threads ----
   The engines split independent outputs over a pool of threads; results are the same bit for bit
   whatever the count. The default is the VORTANE_THREADS environment variable when set, else the
   hardware's count. vortane_set_threads(n) sets it (n < 1 restores the default). */
VORTANE_API void vortane_set_threads(int count);
VORTANE_API int vortane_threads(void);

/* ---- Large work arrays ----
   Work arrays of 2 MiB and more are mapped on their own, aligned to 2 MiB and marked for huge
   pages, so that the kernel hands them out in fewer, larger pages; a few released ones (256 MiB
   at most) are kept for the next calls' arrays. vortane_set_huge_pages(0) gives the kept ones
   back and takes work arrays from the heap instead (1 restores the default, on); results are the
   same. */
VORTANE_API void vortane_set_huge_pages(int on);
VORTANE_API int vortane_huge_pages(void);

VORTANE_END_DECLS

#endif
