/* Export macro of libvortane: every name marked VORTANE_API is part of the C interface;
   everything else in the library is hidden. */
#ifndef VORTANE_EXPORT_H
#define VORTANE_EXPORT_H

#ifdef __cplusplus
#define VORTANE_EXTERN_C extern "C"
#define VORTANE_BEGIN_DECLS extern "C" {
#define VORTANE_END_DECLS }
#else
#define VORTANE_EXTERN_C
#define VORTANE_BEGIN_DECLS
#define VORTANE_END_DECLS
#endif

#define VORTANE_API __attribute__((visibility("default")))

#endif
