// The rules of the Look & effects tab that need no window: labels, the order of the lists
// and the summaries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/color.h"
#include "model/enums.h"
#include "model/live_state.h"
#include "ui_kit/swatches.h"

namespace vesperine {

std::string_view font_label(SlideFont font);
std::string_view layout_label(SlideLayout layout);
std::string_view layout_hover(SlideLayout layout);
std::string_view transition_label(Transition transition);

// The fonts and layouts in the order the two lists show them.
inline constexpr std::array<SlideFont, 3> kFontOptions{SlideFont::Serif, SlideFont::Sans, SlideFont::SansBold};
inline constexpr std::array<SlideLayout, 6> kLayoutOptions{SlideLayout::Cover,       SlideLayout::Full,
                                                           SlideLayout::Transparent, SlideLayout::LowerThird,
                                                           SlideLayout::SideLeft,    SlideLayout::SideRight};
inline constexpr std::array<Transition, 5> kTransitionOptions{Transition::Cut, Transition::Fade, Transition::Push,
                                                              Transition::Rise, Transition::Wipe};

// Which output the tab edits: output 0 in same-picture mode, else the chosen one.
int look_output(bool mirror, uint8_t look_target);

// "{font} · {layout}".
std::string text_summary(const Look& look);
// "Dim 25% · soft edges · slow zoom".
std::string effects_summary(const Look& look);

}  // namespace vesperine
