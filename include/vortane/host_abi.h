/* What libvortane requires of its host: three data blocks and three operations, all defined
   by the host process (never by libvortane).

   com_   call block, 32-bit words: [8] command number, [10] outputs wanted, [11] inputs given.
   vstk_  variable-stack index, 32-bit words: [0] bottomVar, [1] topVar, and from word 12290 the
          variable address table: vstk_[12289 + k] is the 1-based 8-byte word of stack_ at which
          variable k begins.
   stack_ the stack storage, 8-byte words. */
#ifndef VORTANE_HOST_ABI_H
#define VORTANE_HOST_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t com_[];
extern int32_t vstk_[];
extern int64_t stack_[];

/* Console output of a NUL-terminated text. */
void Cout(const char *text);
/* Raises a host error carrying the message; returns to the caller. */
int cerro(const char *message);
/* Converts n characters between host codes and single-byte text. direction 0: text to codes;
   1: codes to text. text_length is the length of the text buffer. */
void cvstr_(int *n, int *codes, char *text, int *direction, long text_length);

#ifdef __cplusplus
}
#endif

enum {
  VORTANE_COM_COMMAND = 8,
  VORTANE_COM_OUTCOUNT = 10,
  VORTANE_COM_INCOUNT = 11,
  VORTANE_VSTK_BOTTOM = 0,
  VORTANE_VSTK_TOP = 1,
  VORTANE_VSTK_ADDR_BASE = 12289 /* vstk_[VORTANE_VSTK_ADDR_BASE + k] is varAddr[k] */
};

#endif
