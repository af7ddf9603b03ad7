#include "image_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "command_line.h"

namespace tavolaf {

std::optional<std::pair<int, int>> parse_image_size(const char* text) {
    int w = 0, h = 0;
    char x = 0, tail = 0;
    if (text == nullptr || std::sscanf(text, "%d%c%d%c", &w, &x, &h, &tail) != 3 ||
        (x != 'x' && x != 'X'))
        return std::nullopt;
    if (w < 1 || h < 1 || w > images::kMaxImageSide || h > images::kMaxImageSide)
        return std::nullopt;
    return std::pair{w, h};
}

void add_image_size_option(CLI::App& app, std::optional<std::pair<int, int>>& raw_size,
                           const std::string& description) {
    CLI::Option* size = app.add_option_function<std::string>(
        "--size", [&raw_size](const std::string& text) { raw_size = parse_image_size(text.c_str()); },
        description);
    size->type_name("WxH");
    accept(size, "WxH with sides 1.." + std::to_string(images::kMaxImageSide),
           [](const std::string& text) { return parse_image_size(text.c_str()).has_value(); });
}

bool is_raw_image(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".raw";
}

images::GreyImage read_image_file(const std::filesystem::path& path,
                                  const std::optional<std::pair<int, int>>& raw_size) {
    if (!is_raw_image(path)) return images::read_grey_image(path);
    if (!raw_size) {
        images::GreyImage failed;
        failed.error = path.string() + ": a RAW image needs --size WxH";
        return failed;
    }
    return images::read_raw_grey_image(path, raw_size->first, raw_size->second);
}

}  // namespace tavolaf
