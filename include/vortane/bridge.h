/* Host value records and the stack bridge.

   A record is one contiguous block laid out exactly as on the host's variable stack:
   32-bit header words, then 8-byte aligned data.
     numeric (type 1):  type, height, width, isComplex, then height*width doubles of real parts
                        (column-major), then as many imaginary parts when complex.
     string  (type 10): type, height, width, 0, height*width+1 start positions (1-based), then
                        one 32-bit host character code per character.
     list    (type 15): type, count, count+1 offsets in 8-byte words (1-based, from the element
                        area), padding to floor((count+4)/2)*8 bytes, then the element records.
   Records made here live in the library heap until ReturnParam copies them to the host stack.
   Input records are read in place on the host stack and never freed by the library. */
#ifndef VORTANE_BRIDGE_H
#define VORTANE_BRIDGE_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* A record pointer points at word 0 of the record. */
typedef struct Matrix Matrix;

/* Call protocol. */
VORTANE_API void InterfInit(void);
VORTANE_API void InterfDone(void);
/* Pushes one output; takes ownership of the record in every case. */
VORTANE_API void ReturnParam(Matrix *record);
/* Free bytes on the host stack above the topmost variable. */
VORTANE_API int StkAvail(void);
/* Writes "ERROR IN INTERFACE ROUTINE" to the host console and raises the host error. */
VORTANE_API int InterfError(const char *message);

/* Records. MatrixCreate types: "real", "complex", "sys-string"; every record it makes is
   zero-filled (all parts of a numeric record read 0.0, a string's codes read 0). */
VORTANE_API Matrix *MatrixCreate(int height, int width, const char *type);
VORTANE_API Matrix *MatrixCreateString(const char *text);
/* First string of a string record as a NUL-terminated text; release it with MatrixFree. */
VORTANE_API char *MatrixReadString(const Matrix *record);
VORTANE_API void MatrixFree(void *pointer);
VORTANE_API int MatrixMemSize(const Matrix *record);
VORTANE_API void MatrixCopy(const Matrix *record, void *destination);
/* Writes "real", "complex", "string", "list" or "unknown" into buffer (8 bytes at least). */
VORTANE_API char *MatrixGetType(const Matrix *record, char *buffer);
VORTANE_API int MatrixIsNumeric(const Matrix *record);
VORTANE_API int MatrixIsReal(const Matrix *record);
VORTANE_API int MatrixIsComplex(const Matrix *record);
VORTANE_API int MatrixIsScalar(const Matrix *record);
VORTANE_API int MatrixIsString(const Matrix *record);
VORTANE_API int MatrixIsList(const Matrix *record);
VORTANE_API int MatrixGetHeight(const Matrix *record);
VORTANE_API int MatrixGetWidth(const Matrix *record);
VORTANE_API double *MatrixGetPr(Matrix *record);
VORTANE_API double *MatrixGetPi(Matrix *record);
VORTANE_API double MatrixGetScalar(const Matrix *record);
VORTANE_API void MatrixTranspose(Matrix *record);

/* Lists. AppendList releases the old list and returns the new one; the element stays the
   caller's. */
VORTANE_API Matrix *ListCreate(void);
VORTANE_API Matrix *AppendList(Matrix *list, const Matrix *element);
VORTANE_API int ListGetSize(const Matrix *list);
VORTANE_API Matrix *ListGetCell(int index, const Matrix *list);

/* The dispatcher: runs the command whose number is in the host's call block. */
VORTANE_API void vortane_interf_(void);

VORTANE_END_DECLS

#endif
