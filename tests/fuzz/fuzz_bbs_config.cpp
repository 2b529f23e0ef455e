// SPDX-License-Identifier: GPL-3.0-or-later
// Velmora.Cf0 to Velmora.Cf9: the configuration record, the name lists of the
// user form, the presets applied to a user and the statistics page's names.
// Seeds: Velmora.Cf*

#include "FuzzBoard.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "monitor/SystemStats.h"
#include "usereditor/UserFormRules.h"
#include "usereditor/UserPresets.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    // Every configuration file is the same record; the input picks which one.
    const int number = size > 0 ? data[size - 1] % 10 : 0;
    const std::string name = "Velmora.Cf" + std::to_string(number);
    return fuzz::ReadInput(board, name, data, size, [&] {
        BbsConfig config;
        ReadBbsConfig(board.files(), number, config);
        config.answerDir();
        LanguageListNames(config);
        ComputerTypeListNames(config);
        for (int p = 1; p <= BbsConfig::PresetCount; ++p) {
            UserRecord user;
            ApplyUserPreset(user, config, p);
        }
        StatsContext context;
        context.bbsName = config.get(BbsConfig::BbsName);
        context.sysopName = config.get(BbsConfig::SysopName);
        BuildStatsCaptions(BbsStatsRecord {}, context);
    });
}
