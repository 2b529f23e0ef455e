// SPDX-License-Identifier: GPL-3.0-or-later
// Preset.Tmp: the presets dialog's choice as the main window reads it back.
// Seeds: Preset.Tmp

#include "FuzzBoard.h"

#include "dos/DosError.h"
#include "dos/FileHelpers.h"
#include "usereditor/UserPresets.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    board.put(PresetFileName, data, size);
    try {
        const int choice = ReadPresetChoice(board.dir() + PresetFileName);
        fuzz::Expect(choice >= 0 && choice <= 255, "the choice is a byte");
    } catch (const IoError &) {
        // A file that does not start with a number: the invalid-format error.
    }
    fuzz::Expect(!FileExists(board.dir() + PresetFileName), "the choice is read once");
    return 0;
}
