/*
 * Recognises the host's icon script by its fixed beginning and end and takes out the path between
 * them. The script is accepted only when the ps tokenizer finds exactly one string token in that
 * gap, and a fixed Base64 PNG is supplied as the answer.
 */
#include "standins/icon_script.h"

#include "standins/powershell_script.h"

namespace standins {
namespace {

constexpr std::string_view script_start =
    "Add-Type -AssemblyName System.Drawing; $icon = [System.Drawing.Icon]::ExtractAssociatedIcon(";
constexpr std::string_view script_end =
    "); if ($icon -eq $null) { exit 1 }; $bmp = $icon.ToBitmap(); $ms = New-Object "
    "System.IO.MemoryStream; $bmp.Save($ms, [System.Drawing.Imaging.ImageFormat]::Png); "
    "[Convert]::ToBase64String($ms.ToArray())";

} // namespace

std::optional<std::string> icon_script_path(std::string_view script) {
    // The length check keeps the start and end from overlapping, and the substr below relies on
    // this to get a non-negative length.
    if (script.size() < script_start.size() + script_end.size() ||
        !script.starts_with(script_start) || !script.ends_with(script_end)) {
        return std::nullopt;
    }
    std::string_view argument =
        script.substr(script_start.size(), script.size() - script_start.size() - script_end.size());
    // The path must be one quoted string: anything more would be code the stand-in does not run.
    auto tokens = ps::tokenize(argument);
    if (!tokens || tokens->size() != 1 || tokens->front().kind != ps::TokenKind::string) {
        return std::nullopt;
    }
    return tokens->front().text;
}

std::string_view generic_program_icon_base64() {
    return "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAWElEQVR42mNgGAWjYDABG7eA//"
           "TAeB3gVnGCppjuDngWFQDHI9MBJEfB63efaIpHHUCSA6YtWEURHo0CukXBaC4YVLlgNApGC6LRNECxAwa0UToKR"
           "sFAAABszhYlllmG/wAAAABJRU5ErkJggg==";
}

} // namespace standins
