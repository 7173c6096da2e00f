#pragma once

#include <string>
#include <vector>

namespace orvex {

// The names by which the readable form refers to the entities of one kind. A name that one
// entity alone has is its own label; where several share a name (or a name is empty, or itself
// ends like a suffix), each gets " #N", its place among those of that name in storage order:
// "Open mail #2", and "#1" for the first one without a name.
std::vector<std::string> entityLabels(const std::vector<std::string>& names);

// The name a label stands for: the label without its " #N" suffix.
std::string nameOfLabel(const std::string& label);

}  // namespace orvex
