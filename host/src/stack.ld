/* The host's stack block (section .sarnel_stack of blocks.cpp) in a segment of its own after
   the data: a page apart from them, so that the linker does not fold it into their writable
   segment, and aligned for huge pages. The segment is read-only: loading the host commits no
   memory for it. */
SECTIONS
{
  . = ALIGN(CONSTANT(MAXPAGESIZE)) + CONSTANT(MAXPAGESIZE);
  .sarnel_stack (NOLOAD) : ALIGN(0x200000) { KEEP(*(.sarnel_stack)) }
}
INSERT AFTER .bss;
