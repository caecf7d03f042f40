#pragma once
// Internal to the scene module: content paths and error logging shared by its files.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Absolute paths stay as they are; others are relative to Assets::ContentRoot().
std::string ContentFilePath(std::string_view path);
// The path as messages name it: relative to the content root when it lies inside it.
std::string ContentLabel(std::string_view path);
// "Prefabs/Cars/Hatchback" -> "Prefabs/Cars/Hatchback.json" (unchanged when it has the suffix).
std::string WithJsonExtension(std::string_view path);
// Content-relative, no "..", no empty segment, no backslash (scene data names only content).
bool IsSafeContentPath(std::string_view path);
// Writes each error with Log::Error (the first 50, then a count), then the summary line.
void LogErrors(const std::vector<std::string>& errors, const std::string& summary);

}  // namespace qm
