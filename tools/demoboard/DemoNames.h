// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demoboard/DemoRandom.h"
#include "dos/CodePage437.h"

#include <iterator>
#include <string>
#include <string_view>

namespace korvale::demo {

// Turns UTF-8 source text into the BBS's code page 437 bytes. With upper set,
// letters are upper-cased where code page 437 has the capital (ü becomes Ü, but
// à stays à, having no capital there). A character the code page cannot
// hold becomes '?'.
inline std::string Cp437Text(std::string_view utf8, bool upper = false)
{
    // Every pass of the loop reads one UTF-8 sequence and appends exactly one byte, so the result
    // is never longer than the input, and its size() counts characters. The 30-character limits in
    // MakeUserName and MakeLocation rely on that.
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // An ASCII byte matches none of the tests below and is its own code point, with a length
        // of one.
        char32_t cp = c;
        std::size_t len = 1;
        // The tests must run from the highest lead byte down, since a four-byte lead such as 0xF0
        // would also pass the tests for 0xE0 and 0xC0. Each mask strips the length bits and leaves
        // the payload.
        if (c >= 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            len = 2;
        }
        // The second condition keeps a sequence cut off at the end of the text from being read
        // past its last byte; i then steps beyond the size and the outer loop ends.
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) {
            // Each continuation byte adds six bits. For ü, the bytes C3 BC give 0x03 first, then
            // (0x03 << 6) | 0x3C = 0xFC.
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        // The accented letters from 0xE0 to 0xFE lie 0x20 above their capitals, as in ASCII. 0xF7
        // is left out because it is the division sign. ÿ (0xFF) is outside the range, as
        // subtracting 0x20 would turn it into ß (0xDF). The lookup comes before the change, so a
        // letter without a capital in the code page stays small instead of ending up as '?'.
        if (upper) {
            if (cp >= 'a' && cp <= 'z') {
                cp -= 0x20;
            } else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7 && UnicodeToCp437(cp - 0x20) >= 0) {
                cp -= 0x20;
            }
        }
        // A negative result means that the code page has no such character.
        const int b = UnicodeToCp437(cp);
        out.push_back(static_cast<char>(b >= 0 ? b : '?'));
    }
    return out;
}

namespace names {

// The tables with accented letters hold UTF-8 and must go through Cp437Text before they reach a
// board. DemoRandom::pick takes a random number modulo the table size, so adding, removing or
// reordering entries changes what an existing seed produces.
inline constexpr std::string_view FirstNames[] = {
    "Jürgen",
    "José",
    "Åsa",
    "Björn",
    "François",
    "Renée",
    "Zoë",
    "Mónica",
    "Günther",
    "Émile",
    "Müge",
    "Jörg",
    "Håkan",
    "Inés",
    "Noël",
    "Frédéric",
    "Annika",
    "Thomas",
    "Michael",
    "Sandra",
    "Peter",
    "Karin",
    "Stefan",
    "Claudia",
    "Andreas",
    "Sabine",
    "Markus",
    "Petra",
    "Frank",
    "Monika",
    "Ralf",
    "Heike",
    "Oliver",
    "Birgit",
    "Christian",
    "Anja",
    "Daniel",
    "Susanne",
    "Martin",
    "Nicole",
    "John",
    "Mary",
    "Robert",
    "Linda",
    "David",
    "Susan",
    "Richard",
    "Karen",
    "Charles",
    "Nancy",
    "Joseph",
    "Lisa",
    "Mark",
    "Betty",
    "Paul",
    "Helen",
    "Steven",
    "Sandy",
    "Kevin",
    "Donna",
    "Brian",
    "Carol",
    "Erik",
    "Ingrid",
    "Lars",
    "Sven",
    "Kari",
    "Nils",
    "Pekka",
    "Aino",
    "Jan",
    "Marieke",
    "Pieter",
    "Luca",
    "Giulia",
    "Marco",
    "Chiara",
    "Pablo",
    "Lucía",
    "Diego",
    "Carmen",
    "Pierre",
    "Amélie",
    "Étienne",
    "Hélène",
    "Mats",
    "Jens",
    "Mette",
    "Ole",
    "Yusuf",
    "Ayla",
    "Ivan",
    "Olga",
    "Tomasz",
    "Zsófia",
    "Milos",
};

// Some entries test the limits on purpose-sized data: "von Hohenberg-Ellershausen" has 26
// characters and passes the 30 of a user name with any first name longer than three letters.
// "Sánchez" in capitals becomes "SáNCHEZ", as the code page has no Á.
inline constexpr std::string_view LastNames[] = {
    "Müller",
    "Schröder",
    "Peña",
    "Muñoz",
    "Ångström",
    "Lindqvist",
    "Çelik",
    "Gößling",
    "Brühl",
    "Köhler",
    "Dubois",
    "Lefèvre",
    "Núñez",
    "Ibáñez",
    "Jönsson",
    "Öberg",
    "Schmidt",
    "Schneider",
    "Fischer",
    "Weber",
    "Meyer",
    "Wagner",
    "Becker",
    "Schulz",
    "Hoffmann",
    "Koch",
    "Richter",
    "Klein",
    "Wolf",
    "Neumann",
    "Schwarz",
    "Zimmermann",
    "Braun",
    "Krüger",
    "Hofmann",
    "Hartmann",
    "Lange",
    "Schmitt",
    "Werner",
    "Krause",
    "Smith",
    "Johnson",
    "Williams",
    "Brown",
    "Jones",
    "Miller",
    "Davis",
    "Wilson",
    "Anderson",
    "Taylor",
    "Thomas",
    "Moore",
    "Martin",
    "Jackson",
    "Thompson",
    "White",
    "Harris",
    "Clark",
    "Lewis",
    "Walker",
    "Hall",
    "Young",
    "King",
    "Wright",
    "Hansen",
    "Johansen",
    "Nielsen",
    "Larsen",
    "Andersson",
    "Karlsson",
    "Nilsson",
    "Eriksson",
    "Virtanen",
    "Korhonen",
    "de Vries",
    "van Dijk",
    "Jansen",
    "Rossi",
    "Bianchi",
    "Romano",
    "García",
    "Fernández",
    "López",
    "Martínez",
    "Sánchez",
    "Bernard",
    "Moreau",
    "Laurent",
    "Kowalski",
    "Nowak",
    "Horváth",
    "Novák",
    "Ivanov",
    "Yilmaz",
    "O'Brien",
    "McDonald",
    "von Hohenberg-Ellershausen",
    "Papadopoulos",
    "Szczepanski",
    "Vandenberghe",
};

inline constexpr std::string_view Handles[] = {
    "Dark Angel",
    "The Jester",
    "Night Hawk",
    "Cyber Wolf",
    "Acid Burn",
    "Zero Cool",
    "Phantom",
    "Sir Lancelot",
    "MegaByte",
    "Disk Jockey",
    "Lord Vader",
    "Crash Override",
    "Sysop's Cat",
    "Blue Thunder",
    "Iceman",
    "Mr. Modem",
    "Captain Zap",
    "Pixel Queen",
    "Baud Rate",
    "The Wizard",
    "Flying Dutchman",
    "Ghost Rider",
    "Silver Surfer",
    "Byte Bandit",
    "Red Baron",
    "Dr. Demo",
    "Mad Hatter",
    "Wavelength",
    "Cosmic Charlie",
    "Lone Ranger",
    "Rainmaker",
    "Hacker Joe",
    "Mosquito",
    "Tracker",
    "Cool Cat",
    "Starlight",
    "Nightmare",
    "Doc Holliday",
    "Pirate Pete",
    "Zmodem Zack",
    "ANSI Artist",
    "Killer Bee",
    "Wildcard",
    "Tuxedo",
    "Amigo",
    "Señor Bit",
    "Mäuschen",
    "Æsir Viking",
};

inline constexpr std::string_view Places[] = {
    "München",
    "Köln",
    "Düsseldorf",
    "Zürich",
    "Göteborg",
    "Malmö",
    "Århus",
    "Málaga",
    "A Coruña",
    "Besançon",
    "Nürnberg",
    "Genève",
    "Berlin",
    "Hamburg",
    "Frankfurt",
    "Stuttgart",
    "Bremen",
    "Dresden",
    "Leipzig",
    "Hannover",
    "Wien",
    "Graz",
    "Basel",
    "Amsterdam",
    "Rotterdam",
    "Antwerpen",
    "Brussels",
    "Paris",
    "Lyon",
    "London",
    "Manchester",
    "Dublin",
    "Edinburgh",
    "Oslo",
    "Stockholm",
    "Helsinki",
    "Copenhagen",
    "Madrid",
    "Barcelona",
    "Milano",
    "Roma",
    "Praha",
    "Budapest",
    "Warszawa",
    "New York",
    "Boston",
    "Chicago",
    "Seattle",
    "Toronto",
    "Austin, TX",
    "Portland, OR",
    "Springfield",
    "Sydney",
    "Auckland",
    "Somewhere in the Black Forest",
    "",
};

// MakeLocation returns these without shortening them, so a new entry has to stay within 30
// characters by itself.
inline constexpr std::string_view Groups[] = {
    "Fairlight",
    "Razor 1911",
    "Crystal",
    "The Silents",
    "Triton",
    "Future Crew",
    "Sanity",
    "Kefrens",
    "Red Sector",
    "Scoopex",
    "Melon Dezign",
    "Spaceballs",
    "TRSI",
    "Phenomena",
    "Andromeda",
    "Rebels",
};

// The computer-type list of the configuration; the last entry is a one-letter
// placeholder that the user form leaves out.
inline constexpr std::string_view ComputerTypes[]
    = { "IBM PC/XT", "IBM AT 286", "386 SX", "386 DX", "486 DX/2", "Pentium", "Amiga 500", "Amiga 1200",
          "Atari ST", "Commodore 64", "Apple Macintosh", "Acorn Archimedes", "Other", "?" };
// Subtracting one drops the placeholder, which therefore has to stay last. With 14 entries this
// gives 13, and valid picks are the indexes 0 to 12.
inline constexpr int RealComputerTypes = static_cast<int>(std::size(ComputerTypes)) - 1;

// pick gives each entry the same weight, so the repeated 28800 is drawn in about 3 of 12 cases, a
// quarter of the callers.
inline constexpr int BpsRates[]
    = { 2400, 9600, 14400, 16800, 19200, 21600, 28800, 28800, 28800, 33600, 38400, 57600 };

inline constexpr std::string_view Doors[] = { "LORD", "TradeWars 2002", "BRE", "Usurper", "Global War",
    "Pimp Wars", "Solar Realms", "Falcon's Eye" };

// Files that callers upload (they land in UPLOAD\ or, with HydraCom, PLAYPEN\).
inline constexpr std::string_view UploadNames[]
    = { "NEWSCAN.ZIP", "MAILER.ZIP", "QWKTOOL.ZIP", "ANSIDRAW.ZIP", "FONTS.RAR", "MYDEMO.ZIP", "PICS0396.ZIP",
          "TETRIS.ZIP", "VIRSCAN.ZIP", "SONG.MOD", "README.TXT", "CONFIG.ZIP" };

// MakePassword copies these words without conversion, so they have to be plain ASCII and already
// in capitals.
inline constexpr std::string_view PasswordWords[] = { "AMIGA", "ZMODEM", "SECRET", "DRAGON", "MODEM",
    "PASCAL", "TIGER", "BLUE", "HAWK", "SUNSHINE", "KERMIT", "QWERTY" };

// AnswerQuestions appends these texts and those of Expect as they are, without Cp437Text. An
// accented letter here would reach the answers as raw UTF-8 bytes.
inline constexpr std::string_view Heard[] = { "From a friend", "BBS list in a magazine", "FidoNet nodelist",
    "Saw the number on another board", "At the computer club", "Random dialing :-)" };

inline constexpr std::string_view Expect[] = { "Files and chat", "Doors, LORD mostly", "Amiga stuff",
    "Messages and echomail", "Meet people from the area", "Programming help", "Nothing special" };

} // namespace names

// A caller's name as a BBS stores it: mostly "First Last" as typed, now and then
// in capitals, with a middle initial, or a handle; at most 30 characters.
inline std::string MakeUserName(DemoRandom &rng)
{
    std::string name;
    // One roll decides the form: 0 to 9 is a handle, 10 to 23 a name in capitals, 24 to 87 a name
    // as typed, and 88 to 99 a name with a middle initial. As the ranges don't overlap, a name in
    // capitals has no initial.
    const int kind = rng.between(0, 99);
    if (kind < 10) {
        // Handles have their own chance of capitals, so about 3 in 100 names are handles in
        // capitals.
        name = Cp437Text(rng.pick(names::Handles), rng.chance(30));
    } else {
        const bool upper = kind < 24;
        std::string text = std::string(rng.pick(names::FirstNames));
        if (kind >= 88) {
            text += ' ';
            // between includes both ends, so 0 to 25 covers A to Z.
            text += static_cast<char>('A' + rng.between(0, 25));
            text += '.';
        }
        text += ' ';
        text += rng.pick(names::LastNames);
        // The name is put together in UTF-8 and converted once as a whole, so that the capitals
        // apply to both first and last name.
        name = Cp437Text(text, upper);
    }
    // The cut has to follow the conversion: here one byte is one character, while cutting UTF-8
    // could split an accented letter. "Peter von Hohenberg-Ellershausen" has 32 characters and
    // ends in "Ellershaus" afterwards.
    if (name.size() > 30) {
        name.resize(30);
    }
    return name;
}

// A location or group: a town, now and then a demo group or a town with its country.
inline std::string MakeLocation(DemoRandom &rng)
{
    if (rng.chance(8)) {
        return Cp437Text(rng.pick(names::Groups));
    }
    std::string place = Cp437Text(rng.pick(names::Places));
    // The longest place in the table has 29 characters, so this only takes effect once a longer
    // one is added.
    if (place.size() > 30) {
        place.resize(30);
    }
    return place;
}

// A password as callers choose them (the BBS keeps them as typed, in capitals).
inline std::string MakePassword(DemoRandom &rng)
{
    // The number has no leading zero, so results run from five characters, such as "BLUE7", to
    // ten, such as "SUNSHINE42".
    return std::string(rng.pick(names::PasswordWords)) + std::to_string(rng.between(0, 99));
}

// The heading line of a new user's block in the answers file: one character,
// then the name and " - ", then when and where the caller registered.
inline std::string AnswerHeading(
    char lead, const std::string &name, const std::string &date, const std::string &hourMinute, int node)
{
    // The parts go in unchanged and no blank follows the lead character. The name must already be
    // in code page bytes, as MakeUserName returns it.
    return std::string(1, lead) + name + " - " + date + " " + hourMinute + " Node " + std::to_string(node)
        + "\r\n";
}

// The answers to the new-user questions, one CR LF line each. With longAnswer
// one answer runs past the 255 characters a line can be read with.
inline std::string AnswerQuestions(
    DemoRandom &rng, const std::string &name, const std::string &location, bool longAnswer = false)
{
    // Each prompt is 31 characters wide, so the answers start in the same column. The random draws
    // follow the order of the questions; moving a question changes the answers that a seed gives.
    std::string out;
    out += " 1. Your real name ..........: " + (rng.chance(15) ? std::string("(secret)") : name) + "\r\n";
    out += " 2. Calling from ............: " + location + "\r\n";
    // between includes its upper end, hence the further minus one, which makes 12 the last index.
    out += " 3. Your computer ...........: "
        + Cp437Text(names::ComputerTypes[rng.between(0, names::RealComputerTypes - 1)]) + "\r\n";
    out += " 4. Your modem ..............: " + std::to_string(rng.pick(names::BpsRates)) + " bps\r\n";
    out += " 5. How did you find us? ....: " + std::string(rng.pick(names::Heard)) + "\r\n";
    std::string expect = " 6. What do you expect here? : " + std::string(rng.pick(names::Expect));
    // Each round adds 40 characters. With "Amiga stuff" the line starts at 31 + 11 = 42 and stops
    // after seven rounds at 322, well past 255. Without longAnswer the loop does not run.
    while (longAnswer && expect.size() < 300) {
        expect += " and more of the same, really a lot more";
    }
    out += expect + "\r\n";
    // The century is fixed text, so the range must stay within two digits. 40 to 82 makes callers
    // turn 14 to 56 in the board's year, 1996.
    out += " 7. Year of birth ...........: 19" + std::to_string(rng.between(40, 82)) + "\r\n";
    return out;
}

} // namespace korvale::demo
