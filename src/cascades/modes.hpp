// The mode keywords of the cascade commands, one table per command. Each row carries what its
// keyword means: the family of the mode (what the command computes) and, for the synthesis
// families, the form of the result. A new mode is one row here, and its family's case in its
// command. Rows are looked up in table order (find_keyword).
#pragma once

#include <cstddef>
#include <span>

#include "support/keywords.hpp"

namespace vortane::cascades {

// The last word of a synthesis mode: "...meas", "...cdf" or "...pdf".
enum class Form { measure, cdf, pdf };

template <class Family>
struct Mode {
  const char* text;
  Family family;
  Form form = Form::measure;
};

// The row of text among the first `count` rows of table (all by default), or null.
template <class Family, std::size_t N>
const Mode<Family>* find_mode(const char* text, const Mode<Family> (&table)[N], std::size_t count = N) noexcept {
  return find_keyword(text, std::span<const Mode<Family>>(table, count < N ? count : N));
}

namespace binomial_modes {

enum Family { kPure, kShuffled, kPerturbed, kPart, kReyni, kSpec, kLump, kSum, kLumpPerturbed, kSumPerturbed,
              kLumpSpec, kSumSpec };

// In lookup order: the nine synthesis modes, part, Reyni, the spectra, the lump and sum modes.
// The first twelve rows are the multinomial cascades' modes as well.
inline constexpr Mode<Family> kModes[] = {
    {"meas", kPure},
    {"cdf", kPure, Form::cdf},
    {"pdf", kPure, Form::pdf},
    {"shufmeas", kShuffled},
    {"shufcdf", kShuffled, Form::cdf},
    {"shufpdf", kShuffled, Form::pdf},
    {"pertmeas", kPerturbed},
    {"pertcdf", kPerturbed, Form::cdf},
    {"pertpdf", kPerturbed, Form::pdf},
    {"part", kPart},
    {"Reyni", kReyni},
    {"spec", kSpec},
    {"lumpspec", kLumpSpec},
    {"sumspec", kSumSpec},
    {"lumpmeas", kLump},
    {"lumpcdf", kLump, Form::cdf},
    {"lumppdf", kLump, Form::pdf},
    {"summeas", kSum},
    {"sumcdf", kSum, Form::cdf},
    {"sumpdf", kSum, Form::pdf},
    {"lumppertmeas", kLumpPerturbed},
    {"lumppertcdf", kLumpPerturbed, Form::cdf},
    {"lumppertpdf", kLumpPerturbed, Form::pdf},
    {"sumpertmeas", kSumPerturbed},
    {"sumpertcdf", kSumPerturbed, Form::cdf},
    {"sumpertpdf", kSumPerturbed, Form::pdf},
};

}  // namespace binomial_modes

namespace multinomial_modes {

// The first rows of the binomial table: the modes without lump and sum.
using namespace binomial_modes;
inline constexpr std::size_t kCount = 12;
static_assert(binomial_modes::kModes[kCount - 1].family == kSpec);

}  // namespace multinomial_modes

namespace stochastic_modes {

enum Family { kUniform, kLognormal, kUniformSpec, kLognormalSpec };

// The six synthesis modes, then the spectra (each command accepts its own part of the table).
inline constexpr Mode<Family> kModes[] = {
    {"unifmeas", kUniform},
    {"unifcdf", kUniform, Form::cdf},
    {"unifpdf", kUniform, Form::pdf},
    {"lognmeas", kLognormal},
    {"logncdf", kLognormal, Form::cdf},
    {"lognpdf", kLognormal, Form::pdf},
    {"unifspec", kUniformSpec},
    {"lognspec", kLognormalSpec},
};
inline constexpr std::size_t kSynthesisModes = 6;

}  // namespace stochastic_modes

}  // namespace vortane::cascades
