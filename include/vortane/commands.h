/* Entry functions of the 42 commands. Each reads its inputs from the host stack of the call in
   progress, runs its engine and pushes its outputs; the result is ignored. The host reaches them
   through vortane_interf_ with the command number in its call block. */
#ifndef VORTANE_COMMANDS_H
#define VORTANE_COMMANDS_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

#define VORTANE_COMMAND_LIST(X)                                                              \
  X(1, beep) X(2, bbch) X(3, linearlt) X(4, lepskiiap) X(5, monolr) X(6, cwt) X(7, alphagifs) \
  X(8, sgifs) X(9, prescalpha) X(10, fif) X(11, binom) X(12, sbinom) X(13, multim1d)          \
  X(14, multim2d) X(15, smultim1d) X(16, smultim2d) X(17, readgif) X(18, FWT) X(19, IWT)      \
  X(20, WTDwnHi) X(21, WTDwnLo) X(22, fch1d) X(23, fcfg1d) X(24, mch1d) X(25, mcfg1d)         \
  X(26, cfg1d) X(27, FWT2D) X(28, IWT2D) X(29, mdzq1d) X(30, mdzq2d) X(31, reynitq)           \
  X(32, mdfl1d) X(33, sim_stable) X(34, McCulloch) X(35, Koutrouvelis) X(36, stable_sm)       \
  X(37, stable_test) X(38, stable_cov) X(39, holder2d) X(40, gifseg) X(41, wave2gifs)         \
  X(42, gifs2wave)

#define VORTANE_DECLARE_COMMAND(number, name) VORTANE_API int VRT_##name(void);
VORTANE_COMMAND_LIST(VORTANE_DECLARE_COMMAND)
#undef VORTANE_DECLARE_COMMAND

VORTANE_END_DECLS

#endif
