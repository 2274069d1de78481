// The texts of the charts' SVG: coordinates written the same whatever the
// locale, and outside texts escaped so that every XML reader takes them.
#pragma once

#include <cstddef>
#include <string>

// A coordinate with at most one decimal, with a dot whatever the locale.
std::string svgNumber(double v);
// `s` as XML character data or an attribute's value: markup escaped, UTF-8
// kept where it is well formed, any other byte shown as Latin-1.
std::string xmlText(const std::string& s);
