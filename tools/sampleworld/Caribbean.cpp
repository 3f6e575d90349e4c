// The project's own Caribbean: every shape, place, name and number here is chosen for this game.
#include "SampleWorld.h"

#include "TextIds.h"

#include <iterator>
#include <map>
#include <utility>

namespace NSampleWorld
{
namespace
{
using EKind = SShape::EKind;

// A polygon is given as its corner points in order round the shape, in map units with y growing to
// the south. The first corner is not repeated at the end: the gulf coast starts at (0, 0) and ends
// at (0, 420), so the closing edge is implied. The points come by value and are moved on, which
// lets Shapes() pass a braced list without a second copy.
SShape Land(std::vector<SPoint> points)
{
    return {EKind::Polygon, false, std::move(points)};
}

// An ellipse keeps two entries in the same point list that a polygon fills with corners, and only
// the first is a position. The second holds the half widths, so Island(4000, 3450, 380, 130)
// reaches from x 3620 to 4380 and from y 3320 to 3580. Swapping the two pairs would still compile,
// and would put the shape somewhere else.
SShape Island(std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry)
{
    return {EKind::Ellipse, false, {{x, y}, {rx, ry}}};
}

// The same ellipse as Island, but with the flag set that Land and Island leave false; this flag is
// all that tells water from land in the shape list. A bay has to overlap the coast to open to the
// sea. The one in Shapes() does so: it reaches north to y 5960, while the mainland's coast at x
// 4600 runs near y 6027.
SShape Bay(std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry)
{
    return {EKind::Ellipse, true, {{x, y}, {rx, ry}}};
}

std::vector<SShape> Shapes()
{
    // Neighbouring land polygons touch or overlap, so that no strip of sea is left between them.
    // The gulf coast runs on to x 3000 while the peninsula begins at x 2900, and the mainland
    // starts at (0, 420), the point where the gulf coast ends. The bay stands after the mainland
    // it lies in. The outermost corner used is (9727, 7679); move a coast and the towns' approach
    // points beside it have to move too.
    return {
        // The gulf coast of the north, the long peninsula, and the mainland from the west round to the south.
        Land({{0, 0}, {3000, 0}, {2950, 260}, {2400, 330}, {1800, 300}, {1200, 380}, {600, 330}, {0, 420}}),
        Land({{2900, 0},
              {3700, 0},
              {3720, 500},
              {3600, 1000},
              {3450, 1350},
              {3330, 1330},
              {3250, 900},
              {3050, 450},
              {2950, 250}}),
        Land({{0, 420},     {450, 500},   {350, 1100},  {450, 1600},  {700, 1950},  {1000, 2000}, {1150, 1600},
              {1500, 1380}, {1900, 1420}, {1950, 1900}, {1850, 2500}, {1700, 3000}, {1550, 3200}, {1400, 3350},
              {1700, 3500}, {2150, 3550}, {2250, 3800}, {1950, 4200}, {1700, 4700}, {1750, 5200}, {2000, 5600},
              {2350, 5900}, {2700, 6150}, {3100, 6250}, {3450, 6150}, {3800, 6050}, {4150, 5950}, {4400, 5980},
              {4700, 6050}, {5000, 6000}, {5300, 6050}, {5700, 6120}, {6100, 6150}, {6500, 6120}, {6900, 6180},
              {7300, 6250}, {7700, 6220}, {8100, 6300}, {8350, 6500}, {8700, 6700}, {9727, 6750}, {9727, 7679},
              {0, 7679}}),
        Bay(4600, 6180, 170, 220),
        // The great islands.
        Land({{2200, 1800},
              {2700, 1620},
              {3300, 1680},
              {3900, 1850},
              {4400, 2050},
              {4850, 2300},
              {4900, 2450},
              {4500, 2480},
              {4000, 2380},
              {3500, 2250},
              {3000, 2150},
              {2600, 2080},
              {2250, 2000}}),
        Land({{5050, 2550},
              {5600, 2450},
              {6250, 2520},
              {6700, 2700},
              {6750, 2950},
              {6300, 3100},
              {5800, 3150},
              {5400, 3200},
              {5100, 3320},
              {5000, 3050},
              {4980, 2800}}),
        Island(4000, 3450, 380, 130),
        Island(7250, 3050, 330, 110),
        Island(2850, 2330, 140, 80),
        // The small islands of the north and the west.
        Island(4300, 1000, 220, 80),
        Island(4750, 1450, 160, 60),
        Island(3950, 550, 120, 180),
        Island(5000, 1850, 120, 55),
        Island(5650, 2350, 110, 35),
        Island(3300, 3000, 100, 40),
        Island(2050, 2550, 45, 90),
        Island(1900, 3380, 100, 30),
        Island(2700, 4600, 40, 60),
        Island(2800, 4350, 30, 40),
        // The chain in the east, from north to south, and the islands off the southern main.
        Island(7750, 3000, 90, 40),
        Island(8000, 3250, 50, 35),
        Island(8080, 3400, 35, 35),
        Island(8180, 3480, 80, 45),
        Island(8260, 3580, 45, 45),
        Island(8520, 3520, 95, 75),
        Island(8330, 3720, 40, 50),
        Island(8480, 3950, 140, 110),
        Island(8500, 4300, 60, 120),
        Island(8560, 4650, 80, 130),
        Island(8600, 5000, 55, 100),
        Island(8580, 5300, 45, 70),
        Island(8460, 5700, 55, 75),
        Island(9150, 5150, 70, 90),
        Island(8900, 6000, 90, 40),
        Island(8650, 6330, 200, 120),
        Island(7400, 5900, 140, 50),
        Island(5150, 5700, 80, 35),
        Island(5550, 5820, 140, 45),
        Island(5950, 5830, 80, 40),
    };
}

// Approach points in map units here; the town file keeps half units.
STown Town(const char* name, std::int32_t x, std::int32_t y, std::uint8_t seaSide)
{
    // The halving is integer division, so an odd coordinate loses its last unit: Roseau at x 8395
    // is kept as 4197, which stands for 8394. The side is passed through as given. Judged by where
    // the towns lie beside their coasts, 0 is north, 2 east, 4 south and 6 west.
    return {name, {x / 2, y / 2}, seaSide};
}

// A town's place in this list is its number everywhere else: the nation lists in Years() name
// towns by it, Year() derives each town's production from it, and Texts() adds it to TownNames to
// get the name's id. Santo Domingo is 0 and Santa Catalina 59. Inserting or reordering towns would
// silently change owners, goods and climate, so a new order needs those lists rewritten too.
std::vector<STown> Towns()
{
    // Each position is an approach point off the coast rather than the middle of the town. San
    // Juan's island has its centre at y 3050 and a half height of 110, so its north shore is at y
    // 2940, and the town's point at y 2880 lies 60 units out to sea with side 0. When a point
    // moves to another coast, its side code has to change with it.
    return {
        Town("Santo Domingo", 5800, 3230, 4),
        Town("San Juan", 7250, 2880, 0),
        Town("La Habana", 2900, 1580, 0),
        Town("La Yaguana", 4920, 2950, 6),
        Town("Basse-Terre", 8290, 3980, 6),
        Town("Saint-Pierre", 8430, 4600, 6),
        Town("Castries", 8500, 5000, 6),
        Town("Roseau", 8395, 4330, 6),
        Town("Cap-Français", 6000, 2430, 0),
        Town("Port-de-Paix", 5350, 2440, 0),
        Town("Cayonne", 5650, 2270, 0),
        Town("Willemstad", 5550, 5910, 4),
        Town("Oranjestad", 8010, 3400, 6),
        Town("Nieuw Walcheren", 8900, 6080, 4),
        Town("Sint Maarten", 8000, 3320, 4),
        Town("Kralendijk", 5830, 5850, 6),
        Town("Sint Nicolaas", 5150, 5620, 0),
        Town("Nieuw Vlissingen", 8650, 6160, 0),
        Town("Plymouth", 8245, 3720, 6),
        Town("Charlestown", 8170, 3600, 6),
        Town("Basseterre", 8200, 3390, 0),
        Town("Cartagena", 3600, 6040, 0),
        Town("Portobelo", 2900, 6130, 0),
        Town("Nombre de Dios", 2500, 5940, 0),
        Town("Veracruz", 460, 1300, 2),
        Town("Tampico", 490, 700, 2),
        Town("Campeche", 1000, 1800, 6),
        Town("Santiago de Cuba", 4600, 2540, 4),
        Town("Bridgetown", 9030, 5170, 6),
        Town("Santa Marta", 4200, 5890, 0),
        Town("Puerto Caballos", 1550, 3360, 0),
        Town("Bluefields", 1900, 4450, 2),
        Town("Nassau", 4300, 1140, 4),
        Town("Port Royal", 4000, 3640, 4),
        Town("Santa Ana", 3950, 3260, 0),
        Town("Bodden Town", 3300, 3090, 4),
        Town("Kingstown", 8490, 5300, 6),
        Town("Saint George's", 8360, 5700, 6),
        Town("Pensacola", 2100, 380, 4),
        Town("Apalache", 2700, 360, 4),
        Town("Bacalar", 1960, 2200, 2),
        Town("Baracoa", 4600, 2100, 0),
        Town("Matanzas", 3500, 1680, 0),
        Town("Maracaibo", 4480, 6200, 2),
        Town("Tolú", 3300, 6130, 0),
        Town("Cumaná", 7500, 6170, 0),
        Town("La Guaira", 6700, 6090, 0),
        Town("Coro", 5150, 5960, 0),
        Town("Río de la Hacha", 4350, 5910, 0),
        Town("Trujillo", 1950, 3470, 0),
        Town("San Agustín", 3790, 300, 2),
        Town("La Asunción", 7400, 5800, 0),
        Town("Sisal", 1700, 1340, 0),
        Town("Puerto Príncipe", 4100, 1870, 0),
        Town("San Germán", 6870, 3050, 6),
        Town("Puerto Cabello", 6000, 6080, 0),
        Town("Saint John's", 8375, 3520, 6),
        Town("San José de Oruña", 8400, 6330, 6),
        Town("San Miguel de Cozumel", 2140, 2550, 2),
        Town("Santa Catalina", 2870, 4350, 2),
    };
}

// Positions are written in map units as in Town(), but kept in cells of eight units rather than in
// half units. The division drops the rest: 1000 becomes 125, and 700 becomes 87, the same cell
// that 696 gives. Two hideouts less than eight units apart can therefore fall on one cell.
SHideout Hideout(std::int32_t x, std::int32_t y, std::uint8_t keypad)
{
    return {x / 8, y / 8, keypad};
}

// The last argument runs through 8, 2, 4 and 6 in turn over the whole list. These are not the side
// codes of the towns, which go from 0 to 6, so a value can't be carried over from one list to the
// other. The points lie scattered over the map, apart from the towns' own approach points.
std::vector<SHideout> Hideouts()
{
    return {
        Hideout(1000, 1000, 8), Hideout(1800, 900, 2),  Hideout(2500, 1000, 4), Hideout(2700, 700, 6),
        Hideout(1300, 700, 8),  Hideout(4600, 800, 2),  Hideout(5000, 1200, 4), Hideout(4500, 1700, 6),
        Hideout(3900, 1200, 8), Hideout(6000, 1000, 2), Hideout(7000, 1500, 4), Hideout(8000, 2000, 6),
        Hideout(9000, 2600, 8), Hideout(3000, 3600, 2), Hideout(3500, 4200, 4), Hideout(4300, 4000, 6),
        Hideout(5000, 4500, 8), Hideout(5800, 4000, 2), Hideout(6500, 4500, 4), Hideout(7200, 4000, 6),
        Hideout(6000, 5200, 8), Hideout(7000, 5300, 2), Hideout(4500, 5300, 4), Hideout(3200, 5000, 6),
        Hideout(2600, 5300, 8), Hideout(3700, 2700, 2), Hideout(2500, 2700, 4), Hideout(5600, 3700, 6),
        Hideout(7300, 3400, 8), Hideout(9000, 3600, 2), Hideout(9200, 4400, 4), Hideout(9400, 5600, 6),
        Hideout(9300, 6300, 8), Hideout(2400, 4200, 2), Hideout(2300, 3300, 4), Hideout(2600, 4000, 6),
        Hideout(6300, 5700, 8), Hideout(7800, 5700, 2), Hideout(4800, 5700, 4), Hideout(3600, 3900, 6),
        Hideout(5500, 5400, 8), Hideout(8000, 4800, 2), Hideout(7600, 4600, 4), Hideout(2300, 2300, 6),
    };
}

// The nation numbers follow the order of the nation texts: NationNames + 0 is England, + 1 France,
// + 2 Holland and + 3 Spain. The text lists with one entry for each nation keep this order as
// well, so a changed number here would pair towns with the wrong words.
constexpr std::uint8_t E = 0, F = 1, H = 2, S = 3;

// The production kinds that work up raw materials, and the kinds of those materials as a mask.
constexpr std::pair<std::uint8_t, std::uint16_t> kMaterialsOfKind[] = {
    {1, 1u << 9 | 1u << 6},   // fish: hemp, salt
    {2, 1u << 6},             // meat: salt
    {4, 1u << 13 | 1u << 8},  // rum: sugar, wood
    {5, 1u << 14 | 1u << 11}, // cloth: cotton, dye
    {6, 1u << 8},             // salt works: wood
    {7, 1u << 8},             // bricks: wood
};

// Who holds which town: the Spanish main and the great islands stay Spanish; the other nations gain ground
// from one start year to the next.
SStartYear Year(const char* file, std::initializer_list<std::uint8_t> england,
                std::initializer_list<std::uint8_t> france, std::initializer_list<std::uint8_t> holland,
                bool laterPlantations)
{
    // The three arrays start out zeroed. A zero nation would mean England and not "nobody", which
    // is why the owners are filled in next rather than left as they are.
    SStartYear y{file, {}, {}, {}};
    // Spain is the default owner, so the lists below need to name just the towns of the other
    // three nations. A town left out of all three lists stays Spanish; this has to come before the
    // loop, or it would wipe out what the loop sets.
    y.nations.fill(S);
    // The first pair is spelled out because the element type is deduced from it; the two braced
    // pairs after it then convert to that type. The town numbers index the array without a range
    // check, so each has to be below the town count. If a town stood in two lists the later nation
    // would win, Holland over France over England.
    for (auto [nation, towns] : {std::pair{E, england}, {F, france}, {H, holland}})
        for (std::uint8_t t : towns)
            y.nations[t] = nation;
    // Every town works two of the staple kinds; the warm coasts add a plantation kind, and later years a
    // second one in every third town.
    for (std::size_t t = 0; t < TownCount; ++t)
    {
        // Bit k of these masks stands for kind k, in the order of WareList. The staples are kinds
        // 0 to 9, and the town number alone picks them, so the result is the same on every run.
        // Town 1 gets bit 1 and bit (3 + 4) % 10 = 7, fish and bricks. Town 6 gets bit 6 and bit
        // 22 % 10 = 2, salt and meat.
        std::uint16_t native = static_cast<std::uint16_t>(1u << (t % 10) | 1u << ((t * 3 + 4) % 10));
        // Tampico, Nassau, Pensacola, Apalache and San Agustín by their numbers in Towns(). They
        // get no plantation kind, neither the first nor the one of the later years. The numbers
        // are fixed here, so a change to the town order has to be carried over.
        const bool temperate = t == 25 || t == 32 || t == 38 || t == 39 || t == 50;
        if (!temperate)
        {
            // The plantation kinds are 10 to 14, from tobacco to cotton, which keeps them clear of
            // the staple bits. Town 1 gets 10 + 1 = 11, dyes. The cast is needed because the shift
            // is done in a wider type than the 16-bit mask.
            native |= static_cast<std::uint16_t>(1u << (10 + t % 5));
            // The shift of two places in the cycle of five guarantees that the second plantation
            // kind differs from the first. Town 6 has kind 10 + 1 = 11 from the line before and
            // gains 10 + 8 % 5 = 13, so it grows dyes and sugar in the later years.
            if (laterPlantations && t % 3 == 0)
                native |= static_cast<std::uint16_t>(1u << (10 + (t + 2) % 5));
        }
        y.native[t] = native;
        // A side line of its own, and of the raw materials its native works need: fishing and curing need salt and
        // hemp, weaving cotton and dye, distilling sugar and wood, the builders wood. Shipped from afar they
        // rarely arrived, and the towns ran out of fish and cloth within months.
        std::uint16_t side = static_cast<std::uint16_t>(1u << ((t * 7 + 1) % 10));
        // The test looks at the native works and not at the side line, so the materials of a side
        // line are not added in turn, and the order of the table makes no difference. For town 5,
        // with native kinds 5, 9 and 10, the side mask starts with bit 36 % 10 = 6. Its cloth
        // works then add dyes and cotton, bits 11 and 14.
        for (const auto& [works, materials] : kMaterialsOfKind)
            if ((native >> works & 1) != 0)
                side = static_cast<std::uint16_t>(side | materials);
        // A kind the town already works natively must not count again as a side line. Town 6
        // collects bits 3, 6 and 8: its own side line, salt for its meat and wood for its salt
        // works. Salt is native there, so 3 and 8 remain. The town's own side line itself never
        // drops out, since its formula can't meet either staple formula for the same town, so the
        // side mask is never empty.
        y.side[t] = static_cast<std::uint16_t>(side & ~native);
    }
    return y;
}

// The lists hold town numbers from Towns(). The start years run in the same order as ScenarioNames
// and ScenarioDescriptions in Texts(), where the paragraphs also count on thirty years between
// them. Adding or moving a year therefore means changing those texts as well. The backslash in
// each path is doubled because it is an escape character in a literal.
std::vector<SStartYear> Years()
{
    // Each year states its full ownership anew and takes nothing over from the year before. In
    // 1570 each of the three nations holds eight of the sixty towns, which leaves 36 to Spain; by
    // 1660 they hold 14, 10 and 10, which leaves 26. A town that changes hands has to leave its
    // old list: Santa Catalina, 59, is Dutch in 1570 and English from 1600. Production differs
    // just by the last argument, so 1570 and 1600 share their masks, as do 1630 and 1660.
    return {
        Year("maps\\1570.gmf", {28, 56, 18, 19, 20, 36, 37, 32}, {4, 5, 6, 7, 8, 9, 10, 35},
             {11, 12, 13, 14, 15, 16, 17, 59}, false),
        Year("maps\\1600.gmf", {28, 56, 18, 19, 20, 36, 37, 32, 59}, {4, 5, 6, 7, 8, 9, 10, 3},
             {11, 12, 13, 14, 15, 16, 17, 35}, false),
        Year("maps\\1630.gmf", {28, 56, 18, 19, 20, 36, 37, 32, 59, 31, 33, 34}, {4, 5, 6, 7, 8, 9, 10, 3},
             {11, 12, 13, 14, 15, 16, 17, 35, 57}, true),
        Year("maps\\1660.gmf", {28, 56, 18, 19, 20, 36, 37, 32, 59, 31, 33, 34, 30, 58},
             {4, 5, 6, 7, 8, 9, 10, 3, 41, 42}, {11, 12, 13, 14, 15, 16, 17, 35, 57, 44}, true),
    };
}

// The entries go from the strongest captain to the weakest: all three numbers fall from each row
// to the next, from 98000, 41 and 12 down to 5000, 5 and 2. The values are matched to the fields
// of SCaptain by position, so a change in the order of those fields would mix them up without an
// error where the types still fit.
std::vector<SCaptain> Captains()
{
    return {
        {"Jonas Brandt", 98000, 41, 12},    {"Isabel de Ortega", 87500, 38, 10}, {"Thomas Whitlock", 76000, 33, 9},
        {"Marguerite Dulac", 65500, 30, 8}, {"Pieter van Gelder", 54000, 27, 7}, {"Diego Salcedo", 43500, 22, 6},
        {"Anne Rowley", 32000, 18, 5},      {"Henri Vasseur", 21500, 14, 4},     {"Willem Oosting", 11000, 9, 3},
        {"Catalina Ruiz", 5000, 5, 2},
    };
}

// Names by nation, 24 each, in the order England, Frankreich, Holland, Spanien.
const char* const FirstNameList[] = {
    "John",      "William",  "Thomas",    "Richard",   "Henry",       "Edward",    "Robert",    "George",    "James",
    "Francis",   "Walter",   "Humphrey",  "Nicholas",  "Christopher", "Anthony",   "Edmund",    "Ralph",     "Roger",
    "Hugh",      "Martin",   "Samuel",    "Nathaniel", "Oliver",      "Miles",     "Peregrine", "Jean",      "Pierre",
    "Jacques",   "François", "Louis",     "Antoine",   "Nicolas",     "Michel",    "Étienne",   "Guillaume", "Philippe",
    "Claude",    "Charles",  "Bertrand",  "Denis",     "Gilles",      "Honoré",    "Mathieu",   "René",      "Olivier",
    "Yves",      "Laurent",  "Simon",     "Benoît",    "Noël",        "Jan",       "Pieter",    "Cornelis",  "Willem",
    "Hendrik",   "Jacob",    "Dirk",      "Claes",     "Adriaan",     "Maarten",   "Joost",     "Gerrit",    "Reinier",
    "Huybrecht", "Abraham",  "Isaak",     "Lambert",   "Matthijs",    "Rutger",    "Steven",    "Wouter",    "Frans",
    "Jeroen",    "Karel",    "Teunis",    "Juan",      "Pedro",       "Diego",     "Francisco", "Alonso",    "Hernando",
    "Rodrigo",   "Gonzalo",  "Luis",      "Martín",    "Andrés",      "Cristóbal", "Fernando",  "Gaspar",    "Baltasar",
    "Melchor",   "Sancho",   "Íñigo",     "Lope",      "Tomás",       "Esteban",   "Sebastián", "Bartolomé", "Jerónimo",
    "Álvaro",    "Mary",     "Elizabeth", "Anne",      "Marie",       "Catherine", "Margriet",  "Geertruyd", "Isabel",
    "María",     "Leonor",   "Beatriz"};
// The first hundred names form four blocks of 25 in the order of the nation numbers: English from
// 0, French from 25, Dutch from 50 and Spanish from 75. The last three, from Blackwood on, stand
// outside the blocks. The first hundred of FirstNameList are laid out in the same way, so equal
// places in the two lists belong to the same nation. Put a new name in the place of an old one
// rather than between two, or the later blocks shift.
const char* const FamilyNameList[] = {
    "Ashby",      "Barlow",    "Carter",     "Dawson",    "Ellis",     "Gilbert",   "Fletcher",     "Fenner",
    "Winter",     "Norris",    "Cumberland", "Knollys",   "Dudley",    "Preston",   "Somers",       "Parker",
    "Newport",    "Warner",    "Jackson",    "Bell",      "Butler",    "Whetstone", "Granger",      "Lockwood",
    "Harcourt",   "Duval",     "Lefèvre",    "Moreau",    "Fontaine",  "Girard",    "Bonnet",       "Dupont",
    "Lambert",    "Rousseau",  "Mercier",    "Blanchard", "Garnier",   "Chevalier", "Perrin",       "Marchand",
    "Aubert",     "Barbier",   "Caron",      "Delorme",   "Fournier",  "Gauthier",  "Hébert",       "Joubert",
    "Leclerc",    "Brissac",   "de Vries",   "van Dijk",  "Bakker",    "Visser",    "Smit",         "Meijer",
    "de Boer",    "Mulder",    "de Groot",   "Bos",       "Vos",       "Peters",    "Hendriks",     "van Leeuwen",
    "Dekker",     "Brouwer",   "de Wit",     "Dijkstra",  "Smits",     "de Graaf",  "van der Meer", "Kok",
    "Jacobs",     "Vermeulen", "Haring",     "de Lugo",   "Menéndez",  "de Avilés", "Zárate",       "Valdés",
    "de Heredia", "Ponce",     "Cabrera",    "Velázquez", "de Bazán",  "Mendoza",   "Quintero",     "Osorio",
    "Sandoval",   "Guzmán",    "Ribera",     "Ochoa",     "Aguirre",   "Carvajal",  "Enríquez",     "Figueroa",
    "Salazar",    "Urdaneta",  "Villalobos", "Ibarra",    "Blackwood", "Tremblay",  "Oudeman"};
// Each entry is a complete name by itself, with no first and family part to join. The nations are
// mixed, so a place in this list says nothing about a buccaneer's flag. A separate text,
// BuccaneerNameOther, serves a buccaneer without a name.
const char* const BuccaneerNameList[] = {
    "Black Hendrik",   "Red Cornelis",     "One-Eyed Jack", "Le Basque",         "El Tuerto",       "Long Tom",
    "Iron Pierre",     "Scarred Willem",   "Mad Ned",       "El Zurdo",          "Le Borgne",       "Grey Bartholomew",
    "Salty Meg",       "Calico Dirk",      "Black Gaspard", "Hook-Hand Hugh",    "El Cojo",         "Blind Abel",
    "Le Gascon",       "Bloody Martin",    "Old Crookback", "Silver Sancho",     "Ten-Guns Teunis", "Le Rouge",
    "Captain Nobody",  "Lucky Lope",       "Quiet Jeroen",  "Sharkbait Sam",     "Le Fou",          "El Gallo",
    "Dark Adriaan",    "Cutlass Kate",     "Bosun Bones",   "Le Loup",           "El Diablo",       "Stormy Steven",
    "Half-Moon Hal",   "Goldtooth Gerrit", "Le Chat",       "Barefoot Baltasar", "Powder Pete",     "Nine-Lives Noël",
    "Mudflat Maarten", "El Rayo",          "Drowned Dan",   "Le Corbeau",        "Tar-Beard Tom",   "Whistling Wouter",
    "El Lobo de Mar",  "Smoky Simon"};
// These are whole names too, in a run of their own apart from the ordinary buccaneers. The title
// is part of the name, so the texts that take such a name, like "the ship of %1", need no word in
// front of it.
const char* const UniquePirateList[] = {
    "Captain Rackham Vane", "Dona Inés the Fierce", "Jacques Noirmont",    "Kapitein Zwartbaard", "Ned Gallows",
    "El Capitán Fantasma",  "Madame Corsaire",      "Hendrik the Hangman", "Black Bess Mallory",  "Tiburón Moreno",
    "Baron de la Roche",    "Captain Quill",        "Lady Ashgrove",       "Le Comte Sanglant",   "Mad Jan Pruyn",
    "Captain Tempest",      "La Viuda Negra",       "Old Salt Harrow",     "Capitaine Fouet",     "Saint Barnaby Cole"};
// The place in the list is the ship type's number. Texts() sends types 0 to 9 and 10 to 13 to
// different id runs for the names, but keeps all fourteen together for the tooltips. A new type at
// the end needs the count in that loop and the size check below changed as well.
const char* const ShipTypeList[] = {"Pinnace",        "Sloop",       "Brig",     "Barque",   "Fluyt",
                                    "Frigate",        "Caravel",     "Carrack",  "Galleon",  "Ship of the line",
                                    "Merchant fluyt", "War frigate", "Lifeboat", "Gun tower"};
// From lowest to highest, with the rank number as the index. The messages MessageKind21Rank5 to
// MessageKind21Rank9 repeat the last five names in their own sentences, Wholesaler being 5 and
// Lord of the trade 9, so a renamed rank needs both places changed.
const char* const RankList[] = {"Pedlar",     "Shopkeeper",       "Merchant", "Trader",          "Shipowner",
                                "Wholesaler", "Merchant captain", "Magnate",  "Merchant prince", "Lord of the trade"};
// The index is the ware number, and the first fifteen places are also the bit numbers of the
// production masks in Year(): 1 is fish, 6 salt, 13 sugar. Swapping two names here would make the
// towns appear to produce something other than what kMaterialsOfKind supplies with materials.
// Settlers, 19, come last and get no "The town wants" text.
const char* const WareList[] = {"Grain",  "Fish",   "Meat", "Potatoes", "Rum",      "Cloth",   "Salt",
                                "Bricks", "Timber", "Hemp", "Tobacco",  "Dyes",     "Cocoa",   "Sugar",
                                "Cotton", "Wine",   "Iron", "Pottery",  "Clothing", "Settlers"};
// The fame levels, which also tell a nation's difficulty in the new game.
const char* const LevelList[] = {"Newcomer",        "Apprentice",         "Journeyman",      "Trader",
                                 "Merchant",        "Shipowner",          "Master merchant", "Magnate",
                                 "Merchant prince", "Legend of the trade"};
// The women's first names, which the name numbers from 134 on give wives and daughters.
const char* const WomenNameList[] = {
    "Mary",   "Elizabeth", "Anne",    "Margaret", "Joan",     "Alice",     "Agnes",  "Dorothy",   "Marie", "Catherine",
    "Jeanne", "Madeleine", "Louise",  "Claire",   "Margriet", "Geertruyd", "Aleida", "Cornelia",  "Maria", "Johanna",
    "Isabel", "Leonor",    "Beatriz", "Inés",     "Catalina", "Juana",     "Ana",    "Francisca", "Luisa", "Mencía"};
// In the order of the month table of the date texts: April, August, December, February, January, July, June,
// March, May, November, October, September.
const char* const MonthList[] = {"April", "August", "December", "February", "January", "July",
                                 "June",  "March",  "May",      "November", "October", "September"};
// The order is that of MonthList, by the full English names and not by the calendar, so "Jan"
// stands at index 4 and "Apr" at 0. Both lists have to stay in step, or the short and the long
// form of a date would name different months.
const char* const MonthShortList[] = {"Apr", "Aug", "Dec", "Feb", "Jan", "Jul",
                                      "Jun", "Mar", "May", "Nov", "Oct", "Sep"};

// The sizes are part of the id layout, since each list fills a run of ids as long as itself. A
// forgotten comma would join two neighbouring names into one literal, shorten the list by one and
// shift the names behind it, with no error from the compiler. These checks turn that into a failed
// build.
static_assert(std::size(FirstNameList) == 111 && std::size(FamilyNameList) == 103);
static_assert(std::size(BuccaneerNameList) == 50 && std::size(UniquePirateList) == 20);
// Other code in this namespace also relies on these counts as plain numbers: Texts() loops to 14
// over the ship types and takes ware 18 by its index. A shorter list would be read past its end
// there.
static_assert(std::size(ShipTypeList) == 14 && std::size(RankList) == 10 && std::size(WareList) == 20);
// The two month lists are checked against the same number because they share one index. The checks
// catch a missing entry but not a swapped one; the order stays the editor's care.
static_assert(std::size(LevelList) == 10 && std::size(MonthList) == 12 && std::size(MonthShortList) == 12);
static_assert(std::size(WomenNameList) == 30);

// Gives the entries of a list the ids first, first + 1 and so on, so a run of N texts takes N ids
// in a row. The length comes from the array type, which is why a list has to be passed as an array
// and not as a pointer. An id that is already in the map is overwritten, so with overlapping runs
// the later call wins. No entry may be null, since each one is made into a string.
template <std::size_t N>
void Run(std::map<std::uint32_t, std::string>& t, std::uint32_t first, const char* const (&list)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        t[first + static_cast<std::uint32_t>(i)] = list[i];
}

// Builds the whole text table in a map keyed by id and hands it out as a list in rising id order,
// each id once. Several runs share ids, and the text written last is the one that stays, so the
// order of the statements matters wherever runs overlap. The towns are passed in because their
// names are taken from the same list that fixes their numbers. Numbered marks such as %1 stand for
// values and may come in any order within a text.
std::vector<SText> Texts(const std::vector<STown>& towns)
{
    using namespace NTextIds;
    // A map does two jobs here: writing an id again replaces its text instead of adding a second
    // one, and walking it at the end gives the ids sorted. A plain list with push_back would keep
    // both texts of a shared id.
    std::map<std::uint32_t, std::string> t;
    // The name numbers from 130 on repeat the first names; texts of other runs that share their ids follow
    // and take those ids.
    for (std::uint32_t i = 0; i < 100; ++i)
    {
        // Just the first hundred first names are repeated, the four blocks of 25; the eleven
        // women's names at the end of FirstNameList stay out. The bound also keeps within the
        // family names, of which there are 103.
        t[FirstNamesFrom130 + i] = FirstNameList[i];
        t[FamilyNamesFrom130 + i] = FamilyNameList[i];
    }
    // The run starts at 130, so an offset of 4 is name number 134, and the thirty women's names
    // cover 134 to 163. They replace the men's names that the loop above has just put there, so
    // this loop has to come second. Numbers 130 to 133 keep John, William, Thomas and Richard, and
    // 164 goes on with Guillaume.
    for (std::uint32_t i = 0; i < std::size(WomenNameList); ++i)
        t[FirstNamesFrom130 + 4 + i] = WomenNameList[i];
    // From here on each run is written over the repeated names wherever their ids meet. Moving the
    // two loops above below these calls would put first and family names in the place of those
    // other texts.
    Run(t, FirstNames, FirstNameList);
    Run(t, FamilyNames, FamilyNameList);
    Run(t, BuccaneerNames, BuccaneerNameList);
    t[BuccaneerNameOther] = "a nameless buccaneer";
    Run(t, UniquePirateNames, UniquePirateList);
    // The id is TownNames plus the town's place in the list, the same number that Years() uses.
    // Town 0 gives Santo Domingo the first id of the run. The loop follows the length of the list,
    // so an added town extends the run by one id.
    for (std::size_t i = 0; i < towns.size(); ++i)
        t[TownNames + static_cast<std::uint32_t>(i)] = towns[i].name;
    // In the order of the constants E, F, H and S, so that a nation number can be added to
    // NationNames directly.
    const char* const nations[] = {"England", "France", "Holland", "Spain"};
    Run(t, NationNames, nations);
    // Type 9 goes to ShipTypeNames + 9, while type 10 starts the second run at its offset 0 and
    // type 13 ends it at offset 3. The subtraction is what makes the second run begin at its own
    // start; without it the last four names would land ten ids too far on.
    for (std::uint32_t i = 0; i < 14; ++i)
        t[i < 10 ? ShipTypeNames + i : ShipTypeNamesFrom10 + (i - 10)] = ShipTypeList[i];
    // The tooltips need no such split: all fourteen types lie in one run here, and they use the
    // same words as the names.
    Run(t, ShipTypeTooltips, ShipTypeList);
    Run(t, RankNames, RankList);
    Run(t, WareNames, WareList);
    t[TraderFamilyName] = "%1's Landing";

    // A convoy's grade is how full its hold is.
    const char* const grades[] = {"", "lightly laden ", "laden ", "heavily laden "};
    // Eight kinds of convoy text have four ids each, one for each grade, and one pass writes the
    // same grade into all eight. The grades end in a blank and the first is empty, so the noun
    // follows without a gap to repair: grade 0 gives "%1's squadron" and grade 3 "%1's heavily
    // laden squadron".
    for (std::uint32_t g = 0; g < 4; ++g)
    {
        // The copy as a std::string is needed for the joins below. A literal and a plain character
        // pointer can't be added with +, but either of them can be added to a string.
        const std::string grade = grades[g];
        t[ConvoyCaptainLong + g] = "%1's " + grade + "squadron";
        t[ConvoyCaptainShort + g] = grade + "squadron";
        t[ConvoyNamedLong + g] = "%1's " + grade + "convoy";
        t[ConvoyNamedShort + g] = grade + "convoy";
        t[ConvoyTraderLong + g] = grade + "merchant convoy";
        t[ConvoyTraderShort + g] = grade + "merchant";
        t[ConvoyTransportLong + g] = grade + "transport convoy";
        t[ConvoyTransportShort + g] = grade + "transport";
    }
    // The pirate and treasure fleet texts have one id each instead of four, since the grade of
    // loading is not told for them.
    t[ConvoyPirate] = "Pirates";
    t[ConvoyUniquePirateLong] = "the ship of %1";
    t[ConvoyUniquePirateShort] = "notorious pirate";
    t[ConvoyTreasureLong] = "the treasure fleet";
    t[ConvoyTreasureShort] = "treasure fleet";
    t[ConvoyOther] = "%1 %2";

    t[HouseOfPerson] = "House of %1 %2";
    t[HouseOfTown] = "Merchants of %1";
    t[AdviceStart] = "Your trade has begun. Buy cheap where goods are plenty and sell where they are wanted.";
    t[AdviceShortfall] = "You still lack the standing for a higher rank. Trade more and keep your word.";
    t[AdviceNoShortfall] = "You have earned your next rank. Call on the governor.";
    t[AdviceGoalReached] = "You have reached your goal. The Crown is pleased.";
    t[AdviceMissionEnded] = "A task of yours has come to an end. Report to the one who gave it.";

    // The nations' default names of a new player's house.
    t[SetupSpanienFirst] = "Diego";
    t[SetupSpanienSecond] = "de Alvarado";
    t[SetupEnglandFirst] = "Edward";
    t[SetupEnglandSecond] = "Blackmore";
    t[SetupFrankreichFirst] = "Jean";
    t[SetupFrankreichSecond] = "Moreau";
    t[SetupHollandFirst] = "Pieter";
    t[SetupHollandSecond] = "van Dijk";

    t[AmountA] = "%1 gold";
    t[AmountB] = "%1 gold";
    t[NumberI] = "%1";
    t[NumberA] = "%1 units";
    t[DateNumeric] = "%1.%2.%3";
    t[DateWithMonthName] = "%1 %2 %3";
    // The short and the full month names go to two runs with the same internal order, so one month
    // index serves both. Index 4 gives "Jan" in the one and "January" in the other.
    Run(t, MonthNamesAlt, MonthShortList);
    Run(t, MonthNames, MonthList);
    Run(t, LevelNames, LevelList);
    // The words repeat the last entry of LevelList with a number behind it. If that level is
    // renamed, this text has to follow.
    t[LevelNumber] = "Legend of the trade %1";
    // The marks are out of order on purpose of the wording: the title is %1 but is read last,
    // after the two parts of the name. The numbers tell which value goes where, so they must be
    // kept when the sentence is turned round.
    t[TraderTitle] = "%2 %3, %1";
    t[FittedName] = "%1 %2";
    // This text and the two after it begin with a blank because they are worded to follow another
    // sentence. Without the blank they would run into its full stop.
    t[MissionSucceeded] = " The task is done.";
    t[MissionFailed] = " The task has failed.";
    t[MissionAmount] = " It brought you %1.";

    t[PlayTime] = "%1 h %2 min %3 s";
    // The load menu's file date: day, month and year.
    t[TimeHms] = "%1.%2.%3";
    t[MoneySeparator] = ",";
    t[TimeHm] = "%1:%2";
    t[GovernorTitle] = "The governor of %1";
    t[PirateTownHeading] = "The hideout of %1";
    t[PirateListTown] = "last seen near %1";
    t[PirateListNoTown] = "whereabouts unknown";
    t[ConvoyNoNation] = "no flag";
    t[InvalidShipType] = "unknown ship";
    // From the worst standing to the best, and in lower case so that a word can stand in the
    // middle of a sentence. The second list below has four steps instead of six, so an index for
    // one does not fit the other.
    const char* const reputation[] = {"hated", "disliked", "neutral", "liked", "respected", "honoured"};
    Run(t, ReputationLevels, reputation);
    const char* const reputationB[] = {"enemy", "wary", "friendly", "ally"};
    Run(t, ReputationLevelsB, reputationB);
    t[BattleNationLine] = "Sails of %1, who hold you %2";
    // The player's attribute: the new game offers the careful and the bold trader.
    const char* const attributes[] = {"Undecided", "Careful", "Bold"};
    Run(t, AttributeNames, attributes);
    t[FittedNameInitial] = "%1. %2";
    t[NoCaptainName] = "no captain";
    t[ConvoyNoCourse] = "drifting";
    // The highlighted and the plain form are two ids with the same words, so a change to the
    // wording belongs in both.
    t[CostHighlighted] = "Repairs: %1 gold";
    t[CostPlain] = "Repairs: %1 gold";
    // Two sentences instead of one, because a town without a governor has nothing to put in the
    // place of %4. The shorter one ends differently rather than leaving an empty name behind
    // "governed by".
    t[TownGeneralInfo] = "%1 of %2 souls, its defences at strength %3, governed by %4.";
    t[TownGeneralInfoShort] = "%1 of %2 souls, its defences at strength %3, without a governor.";
    // From the smallest town to the largest. The phrases bring their own article and capital
    // letter, since they fit the %1 that opens TownGeneralInfo: "A hamlet of %2 souls". With a
    // bare noun that sentence would start wrongly.
    const char* const sizes[] = {"A hamlet", "A village", "A small town", "A town", "A city"};
    Run(t, TownSizeClasses, sizes);
    t[PirateTownGeneralInfo] = "%1 of %2 cut-throats.";
    t[BattleSignTooltipEmpty] = "A battle";
    t[BattleSignTooltip] = "A battle: %1";
    t[PersonName] = "I am %1.";
    t[TwoNames] = "%1 is talking with %2 just now.";
    t[TownGateGreeting] = "Welcome, %1. %2";
    t[TownGateGreetingNo] = "The gates stay shut to you.";
    t[TownGateGreetingYes] = "The gates are open to you.";
    t[TownGateNation] = "This town flies the flag of %1.";
    // One whole sentence for each nation, in the order of the nation numbers, instead of a mark
    // for the adjective. The article changes, "an English" but "a French", and a single text with
    // a mark could not follow that.
    const char* const gateStates[] = {"%1, an English town", "%1, a French town", "%1, a Dutch town",
                                      "%1, a Spanish town"};
    Run(t, TownGateStates, gateStates);
    t[ControllerName] = "%1 wants a word with you.";
    t[ControllerPlain] = "Nobody wants a word with you.";
    t[TownInfoPopulation] = "%1 inhabitants";
    t[ConvoyListB] = "%1 ships";
    t[PirateCount] = "%1 pirates";
    t[PirateCountNone] = "no pirates";
    t[Sailors] = "%1 men";
    t[Cannons] = "%1 guns";
    t[InfoNumber] = "%1";
    t[InfoNoNumber] = "none";
    t[InfoPlainA] = "in port";
    t[InfoPlainB] = "at sea";
    t[InfoCount] = "%1 aboard";
    t[PersonNumberA] = "%1 years old";
    t[PersonNumberB] = "%1 gold a month";
    t[PersonNumberC] = "%1 days left";
    const char* const diceBarred[] = {"Nobody will play with you.", "The table is full.", "Come back tomorrow."};
    Run(t, DiceBarred, diceBarred);
    // The hands as the dice game ranks them: three, five and four of a kind around the full house and the run.
    const char* const diceWins[] = {"Three alike! You win %1.", "Five alike! You win %1.", "A full house! You win %1.",
                                    "A run! You win %1.", "Four alike! You win %1."};
    Run(t, DiceWins, diceWins);
    // The caption after the second roll, then the notes: rolling, too little money, a fresh game, the first roll.
    const char* const diceNotes[] = {"New game", "The dice are rolling.", "You have too little money to play.",
                                     "Set your stake and roll the dice.", "Hold the dice you keep and roll again."};
    Run(t, DiceNotes, diceNotes);
    t[DiceLoss] = "You lose %1.";
    t[DiceNoteA] = "Roll the dice";
    t[DiceNoteB] = "Roll again";
    t[PopulationYears] = "The nations' people since the start, years shown: %1";
    t[PopulationMonths] = "The nations' people over the last twelve months";
    t[TransferPlain] = "Drag the goods across.";
    t[TradeMoney] = "%1 gold";
    t[TradeLoad] = "%1 of %2 loaded";
    t[TradeSailorsOffered] = "The town offers %1 sailors.";
    // The left and the right direction are entries 0 and 1, and the tooltips below give "Buy" and
    // "Sell" in the same places. Both pairs hold just two entries, so their runs take two ids
    // each.
    const char* const moveCaptions[] = {"<<", ">>"};
    Run(t, TradeMoveCaptions, moveCaptions);
    const char* const arrowTooltips[] = {"Buy", "Sell"};
    Run(t, TradeArrowTooltips, arrowTooltips);
    const char* const cargoTooltips[] = {"Move across", "Let the settlers off in the town", "Take settlers aboard",
                                         "Hire sailors", "Dismiss sailors"};
    Run(t, TradeCargoTooltips, cargoTooltips);
    t[PirateListRewardHeading] = "Reward";
    const char* const pirateStates[] = {"wanted", "sighted", "hunted", "caught", "gone"};
    Run(t, PirateListStates, pirateStates);
    t[ChoiceNothingToOffer] = "You have nothing here that would do.";
    t[ShipyardRefuses] = "The shipyard will not deal with you.";
    const char* const battleStart[] = {"Fight", "Flee"};
    Run(t, BattleStartFlag, battleStart);
    // The ids for wares 0 to 17 lie in one run, from grain to pottery. The name is made into a
    // string first because two character pointers can't be joined with +.
    for (std::uint32_t ware = 0; ware < 18; ++ware)
        t[WareTooltips + ware] = "The town wants " + std::string(WareList[ware]) + ".";
    // Ware 18, clothing, has an id of its own apart from that run, which is why it is not taken
    // into the loop by raising the bound. That would write to WareTooltips + 18, a different id.
    t[WareTooltip18] = "The town wants " + std::string(WareList[18]) + ".";
    t[ShipListOptional] = "Choose a ship for the fight, or none";
    t[ShipListRequired] = "Choose the ship to fight with";
    const char* const townEvents[] = {"A plague", "A famine", "A fire", "A festival", "A siege", "A wedding"};
    Run(t, EventTooltips, townEvents);
    t[SettlersNeeded] = "The town needs settlers.";
    t[SettlersAvailable] = "Settlers are waiting here.";

    // The kinds are numbered with gaps; 1 and 13, for instance, get no text. Each kind has its own
    // named id instead of a run, so an added kind can't shift the others.
    t[MessageKind0] = "A convoy in %1 finds no next stop on its route.";
    t[MessageKind2] = "You have done your task.";
    t[MessageKind3] = "Your task has failed.";
    t[MessageKind4] = "%1 has dug up the treasure.";
    t[MessageKind5] = "You are not welcome in %1.";
    t[MessageKind6] = "News from %1.";
    t[MessageKind7] = "Trouble in %1: %2";
    // The reasons are written without a capital or a full stop because they fit the %2 that ends
    // "Trouble in %1: %2".
    const char* const reasons[] = {"the harbour is closed", "the governor refuses you", "the town is besieged",
                                   "the market is closed"};
    Run(t, MessageKind7Reasons, reasons);
    t[MessageKind8] = "%1 has joined your house.";
    t[MessageKind9] = "%1 has left your house.";
    t[MessageKind10] = "%2 has put in at %1.";
    t[MessageKind11] = "A route ends at sea off %1.";
    t[MessageKind12] = "You have married %1 in %2.";
    t[MessageKind14] = "The crew of a convoy near %1 is restless.";
    t[MessageKind15] = "Your soldiers have landed at %1.";
    t[MessageKind18] = "%1 celebrates.";
    t[MessageKind18Known] = "%1 celebrates your arrival.";
    t[MessageKind21] = "You have risen to the rank of %1.";
    // The ranks from 5 up have their own sentences beside the general one, which names the rank as
    // %1. They follow RankList: 5 is the wholesaler, 9 the lord of the trade. The lower ranks have
    // no wording of their own.
    t[MessageKind21Rank5] = "You are now a wholesaler.";
    t[MessageKind21Rank6] = "You now command merchant captains.";
    t[MessageKind21Rank7] = "You are now a magnate.";
    t[MessageKind21Rank8] = "You are now a merchant prince.";
    t[MessageKind21Rank9] = "You are now a lord of the trade.";
    t[MessageKind24] = "Your settlers have founded a town at the hideout.";
    t[PlayerInfo] = "%1 plays from %2";
    const char* const speeds[] = {"Game speed: slow", "Game speed: normal", "Game speed: fast"};
    Run(t, GameSpeeds, speeds);
    t[StateMismatch] = "The worlds of the players no longer agree.";

    t[LogSenderWorld] = "The Crown";
    t[LogNewCaptainHead] = "A new captain";
    t[LogNewCaptain] = "%1 %2 has signed on as captain.";
    t[LogArrivalHead] = "Arrival";
    t[LogArrivalAtSea] = "A convoy has come to rest at sea.";
    t[LogArrivalInTown] = "A convoy has come into %1.";
    t[LogArrivalColony] = "%1 wants the goods of the plantations.";
    t[LogArrivalTown] = "%1 trades in every good.";
    t[LogTaxHead] = "Taxes";
    t[LogTax] = "%1 has paid %2 in taxes in %3.";
    t[LogLoanHead] = "A loan";
    t[LogLoan] = "%1 owes %2, due on %3, in %4.";
    t[LogGreetingHead] = "A greeting";
    t[LogGreeting] = "%1 sends you greetings.";
    t[LogShipHead] = "A new %1";
    t[LogShipNoCaptain] = "The ship has no captain yet.";
    t[LogShipCaptain] = "%1 %2 commands it, with %3 sailors.";
    t[LogStorm] = "A storm has struck your convoy.";
    t[LogEventHead] = "News";
    const char* const events[] = {
        "A fever has broken out.",       "The harvest has failed.", "A fire has burnt the docks.",
        "A fleet has come from Europe.", "Prices are rising.",      "Prices are falling.",
        "Pirates have been seen.",       "The roads are flooded.",  "A festival is held."};
    Run(t, LogEvents, events);
    t[LogWeddingHead] = "A wedding";
    t[LogWedding] = "%1 %2 has married in %3 on %4.";
    t[LogMutiny] = "Your crew has mutinied.";
    t[LogDesertion] = "Sailors have deserted.";
    t[LogPromotionHead] = "A promotion";
    t[LogPromotion] = "As %1, %2 %3 serves %4 against %5 from %6.";
    t[LogPromotionOther] = "As %1, %2 %3 has left %4 to serve %5; %6 welcomes the move in %7.";
    t[LogShareHead] = "A share of the prize";
    t[LogShare] = "%1 has received %2.";
    t[LogPirateHead] = "Pirates";
    // Ends with a blank, since it is the opening to which a further sentence is added. The pirate
    // sentences below start directly with their mark and bring no blank of their own.
    t[LogPirateIntro] = "Word from the harbours: ";
    const char* const pirateKinds[] = {"%1 has been sighted.", "%1 has taken a ship.", "%1 has been caught.",
                                       "%1 has fled."};
    Run(t, LogPirateKinds, pirateKinds);
    t[LogHuntHead] = "A pirate hunt";
    t[LogHunt] = "%1 is hunted near %2.";
    t[LogRouteHead] = "A route";
    const char* const routes[] = {"The route is set.",     "The route is cleared.", "The route leads to %1.",
                                  "The route ends in %1.", "The route avoids %1.",  "The route waits in %1."};
    Run(t, LogRoutes, routes);
    t[LogGovernorHead] = "A new governor";
    t[LogGovernor] = "%1 has a new governor. In %2, %3 %4 now rules over %5.";
    t[LogInterestHead] = "Interest";
    t[LogInterest] = "Your savings earned %1.";
    // The town news come in one wording for each nation of the town.
    const char* const newsA[] = {"A crisis shakes the English town of %1.", "A crisis shakes the French town of %1.",
                                 "A crisis shakes the Dutch town of %1.", "A crisis shakes the Spanish town of %1.",
                                 "A crisis shakes %1."};
    // This run has five entries where the other town news have four. The first four go by nation
    // number and the fifth, at offset 4, names no nation. It therefore takes one id more, and the
    // nation's number alone never leads to that last text.
    Run(t, NewsTownA, newsA);
    const char* const newsB[] = {
        "The settlers of the English town of %1 ask for more.", "The settlers of the French town of %1 ask for more.",
        "The settlers of the Dutch town of %1 ask for more.", "The settlers of the Spanish town of %1 ask for more."};
    Run(t, NewsTownB, newsB);
    t[NewsTownC] = "The Spanish treasure fleet gathers in %1.";
    // A new house, by the nation it trades for.
    const char* const promotions[] = {"%2 %3, %1, has opened a house in %4 under the English flag.",
                                      "%2 %3, %1, has opened a house in %4 under the French flag.",
                                      "%2 %3, %1, has opened a house in %4 under the Dutch flag.",
                                      "%2 %3, %1, has opened a house in %4 under the Spanish flag."};
    Run(t, NewsPromotion, promotions);
    t[NewsPeace] = "%1 and %2 have made peace.";
    t[NewsWar] = "%1 and %2 are at war.";
    t[NewsRank] = "%1 %2 now ranks as %3.";
    // The winner is read first but comes from marks 3 and 4 with 2 in brackets, and the beaten
    // pirate is mark 1. The numbers matter here more than the order: swapping them would swap
    // winner and loser.
    t[NewsUniquePirate] = "%3 %4 (%2) has beaten %1.";
    const char* const pirates[] = {"%1 has taken an English convoy.", "%1 has taken a French convoy.",
                                   "%1 has taken a Dutch convoy.", "%1 has taken a Spanish convoy."};
    Run(t, NewsUniquePirates, pirates);
    const char* const want[] = {"%1 suffers want under English rule.", "%1 suffers want under French rule.",
                                "%1 suffers want under Dutch rule.", "%1 suffers want under Spanish rule."};
    Run(t, NewsWant, want);
    const char* const changes[] = {"%1, once English, now belongs to %2.", "%1, once French, now belongs to %2.",
                                   "%1, once Dutch, now belongs to %2.", "%1, once Spanish, now belongs to %2."};
    Run(t, NewsTownNation, changes);
    t[NewsTownFallen] = "%1 has fallen.";
    t[NewsTownHeld] = "%1 has held out.";
    const char* const newsD[] = {"Thieves empty the warehouses of the English town of %1.",
                                 "Thieves empty the warehouses of the French town of %1.",
                                 "Thieves empty the warehouses of the Dutch town of %1.",
                                 "Thieves empty the warehouses of the Spanish town of %1."};
    Run(t, NewsTownD, newsD);
    const char* const newsE[] = {
        "The English town of %1 pays tribute to pirates.", "The French town of %1 pays tribute to pirates.",
        "The Dutch town of %1 pays tribute to pirates.", "The Spanish town of %1 pays tribute to pirates."};
    Run(t, NewsTownE, newsE);
    t[NewsPirateTown] = "%1 has attacked %2.";
    t[NewsTownF] = "The defences of %1 are weakened.";
    t[NewsWorldHead] = "News from the islands";
    const char* const raids[] = {"English raiders have sacked %1.", "French raiders have sacked %1.",
                                 "Dutch raiders have sacked %1.", "Spanish raiders have sacked %1."};
    Run(t, NewsRaid, raids);
    // Begins with a blank because it continues one of the raid sentences above, which end in a
    // full stop.
    t[NewsRaidEnd] = " Its walls will take time to rebuild.";
    const char* const world[] = {"A hurricane season is feared.", "Silver prices are high in Europe.",
                                 "A war in Europe is rumoured.", "A new governor-general has arrived."};
    Run(t, NewsWorld, world);
    t[LogPrize] = "Your share from %1 battles: %2 on %3 (%4)";
    t[LogPrizePaid] = "paid";
    t[LogPrizeOpen] = "not yet paid";
    t[LogOrderReport] = "Order %1: sold for %2, bought for %3, gain %4.";

    t[MenuBack] = "Back";
    t[MenuContinue] = "Continue";
    // One title for each start year, in the order of Years(). Title and year file are tied
    // together by that place alone, so a reordered list would announce one period and start
    // another.
    const char* const scenarios[] = {"1570: The first traders", "1600: The new colonies", "1630: The years of war",
                                     "1660: The golden age"};
    Run(t, ScenarioNames, scenarios);
    const char* const goals[] = {
        "Win %1 towns for England within %2 years.", "Win %1 towns for France within %2 years.",
        "Win %1 towns for Holland within %2 years.", "Win %1 towns for Spain within %2 years."};
    Run(t, ScenarioGoals, goals);
    // These go by start year, while the goals above go by nation; both lists have four entries, so
    // a mix-up would not show as an error. The %1 stands between two sentences with no blank on
    // either side, so whatever takes its place has to keep them apart.
    const char* const descriptions[] = {
        "The Caribbean of 1570 is a sea of few harbours.%1Whoever trades here trades alone.",
        "By 1600 the small islands fill with settlers.%1Every harbour wants goods.",
        "In 1630 the nations fight over the islands.%1A trader must choose his friends.",
        "In 1660 the towns are rich and the sea is busy.%1Only the best traders prosper."};
    Run(t, ScenarioDescriptions, descriptions);
    const char* const nationsIn[] = {"English", "French", "Dutch", "Spanish"};
    // Four nations by four periods make sixteen ids, with the nation as the slower index. Nation 2
    // in period 3 goes to offset 4 * 2 + 3 = 11 and reads "You sail under the Dutch flag in the
    // 1660s." The year is worked out as 1570 + 30 * s, so it holds just as long as the start years
    // stay thirty years apart.
    for (std::uint32_t n = 0; n < 4; ++n)
        for (std::uint32_t s = 0; s < 4; ++s)
            t[NationParagraphs + 4 * n + s] = std::string("You sail under the ") + nationsIn[n] + " flag in the " +
                                              std::to_string(1570 + 30 * s) + "s.";
    const char* const attributeDescriptions[] = {"A careful trader who keeps his ships whole.",
                                                 "A bold trader who takes every chance."};
    // The run starts one id late because attribute 0 is "Undecided" in AttributeNames and has
    // nothing to describe. Careful is 1 and bold is 2, so the same attribute number leads to the
    // name in the one run and to the description in the other.
    Run(t, AttributeDescriptions + 1, attributeDescriptions);
    // This is a set of characters and not a sentence: the ten digits and the 32 punctuation marks
    // of ASCII, with the quotation mark and the backslash escaped for the literal. The blank is
    // left out of the set, and so are accented letters; names like "de Vries" and "Íñigo" need
    // them. Any character added here, even by accident, joins the set.
    t[RefusedNameCharacters] = "0123456789-'!\"#$%&()*+,./:;<=>?@[\\]^_`{|}~";
    t[VersionLabel] = "Version";
    t[GameStartErrorTitle] = "The game cannot start";
    // By the error: any, a failed session, a failed load.
    const char* const startErrors[] = {"Something went wrong.", "The session has failed.",
                                       "The saved game cannot be loaded."};
    Run(t, GameStartErrors, startErrors);
    const char* const titleButtons[] = {"Load game", "Single player", "Options", "Credits", "Hall of fame", "Quit"};
    Run(t, TitleMenuButtons, titleButtons);
    t[CreditsLogoText] = "With thanks to the makers of the tools";
    const char* const creditLines[] = {"Vendral",  "Design",   "The crew", "Programming",
                                       "The crew", "Pictures", "The crew", "Sounds",
                                       "The crew", "Testing",  "Everyone", "Thank you for playing"};
    Run(t, CreditLines, creditLines);
    t[GameEndGoalReached] = "You have reached the goal of the scenario!";
    t[GameEndGoalMissed] = "The goal of the scenario was not reached.";
    t[HallOfFameCaption] = "Hall of fame";
    t[MainMenuCaption] = "Main menu";
    const char* const gameEndLabels[] = {"Rank",           "Wealth",         "Goal",
                                         "Ships attacked", "Pirate reports", "Treasures found"};
    Run(t, GameEndLabels, gameEndLabels);
    const char* const hallHeadings[] = {"Name", "Points", "Towns", "Ships"};
    Run(t, HallOfFameHeadings, hallHeadings);
    // The options' display byte picks the in-game screens' size; the game always fills the display.
    t[DisplayModes] = "1024 x 768";
    t[DisplayModes + 1] = "1280 x 1024";
    t[OptionOff] = "Off";
    t[OptionOn] = "On";
    t[LeaveGameTitle] = "Leave the game";
    t[LeaveGameQuestion] = "Do you really want to leave the running game?";
    t[CentreLeaveTooltip] = "Leave";
    t[TavernDiceButton] = "Dice";
    t[GameGoalProgress] = "Towns taken: %1<n>The year of reckoning: %2";
    t[TreasureChestLoot] = "Divide the loot on this ship: your fortune stands at %1, with your own share at %2.";
    // The shot is named in the order chain, grape, ball here, while the tooltips below go chain,
    // round shot, grape shot. The lists also differ in length, so an index from one must not be
    // used for the other.
    const char* const stripLabels[] = {"Ships", "Goods", "Divide the loot", "Chain", "Grape", "Ball"};
    Run(t, SampleStripLabels, stripLabels);
    const char* const stripTooltips[] = {"Sailors aboard",
                                         "Cannons aboard",
                                         "Speed",
                                         "Chain shot in the hold: it tears the sails",
                                         "Round shot in the hold: it holes the hull",
                                         "Grape shot in the hold: it thins the crew",
                                         "Cargo loaded"};
    Run(t, SampleStripTooltips, stripTooltips);
    t[SampleCrewNeeded] = "Crew needed: fewest / most";
    t[NoCourseThere] = "No course by water leads there.";
    // A run of unrelated labels, held together by their place alone. A new one belongs at the end,
    // since one put in between would move each label behind it to the next id.
    const char* const labels[] = {"The New World is being made ready...",
                                  "Period",
                                  "Nation",
                                  "Difficulty (1 mild to 6 hard)",
                                  "The period",
                                  "Your goal",
                                  "First name",
                                  "Family name",
                                  "Your manner",
                                  "Your house's flag",
                                  "Goods trade",
                                  "The orders you have not read yet"};
    Run(t, SampleLabels, labels);
    t[TopMenuEncounterTooltip] = "Meet other convoys peacefully or under the flag of attack";
    const char* const optionLabels[] = {"Options",    "Display", "Tooltips",   "Autosave",  "Graphics",  "Music",
                                        "Sounds",     "Videos",  "Game speed", "More",      "Save game", "Load game",
                                        "Leave game", "Back",    "Water",      "Particles", "Ships",     "Close"};
    Run(t, OptionLabels, optionLabels);
    // "Convoy" stands in the list twice, at index 8 and at index 12. These are two ids that happen
    // to share a word, so taking one out as a duplicate would shift or drop labels. The digits and
    // arrows are captions as well and are kept as text for the same reason.
    const char* const tradeLabels[] = {"1",      "10",     "100",    "<",  ">",    "Leave", "Festival",
                                       "Person", "Convoy", "Market", "OK", "Town", "Convoy"};
    Run(t, SampleTradeLabels, tradeLabels);
    const char* const seaLabels[] = {"Cancel", "By hand", "Automatic", "Drag ships between the columns."};
    Run(t, SampleSeaLabels, seaLabels);
    const char* const shipyardLabels[] = {"Sell",
                                          "Repair",
                                          "Rename",
                                          "Your convoy has no ship to spare: its last ship stays.",
                                          "None of your convoys or ships here needs the shipyard.",
                                          "There is no ship here to name.",
                                          "The ship's new name:"};
    Run(t, SampleShipyardLabels, shipyardLabels);
    const char* const captions[] = {"Yes",   "No",      "Double", "Hold",           "Attack",
                                    "Greet", "Sail on", "Flee",   "Wanted pirates", "No pirates are wanted."};
    Run(t, SampleCaptions, captions);
    t[ShipyardInGoodRepair] = "The ships are in good repair.";
    t[SamplePauseText] = "The game is paused. Press Pause to go on.";
    // The first entry is the heading, and each line after it is one line of help. The texts merely
    // tell what the keys do; a change to a key has to be made here as well, or the help will be
    // wrong.
    const char* const helpLines[] = {"Keys",
                                     "F1, held: this help",
                                     "Space, held: the time runs faster",
                                     "Pause: stops the game and lets it go on",
                                     "Esc: the game menu, or closes a dialog",
                                     "F2 to F8: the pages of the log book",
                                     "C: the chronicle; L: the log book; M: its open orders",
                                     "+ and -: faster and slower; in a battle, more and less sail",
                                     "1, 2 and 3: in a battle, the ammunition",
                                     "Click in a battle: fire the guns; turn the ship's side to the enemy",
                                     "Print: a screenshot into the game's folder"};
    Run(t, SampleHelpLines, helpLines);
    const char* const townLabels[] = {"Goods made here", "Goods of the hideout", "Used each day"};
    Run(t, SampleTownLabels, townLabels);
    t[PlayTimeHoursMinutes] = "%1 h %2 min";
    t[SaveGoal] = "%1 towns in %2 years";
    const char* const loadMenu[] = {"The game was not saved",
                                    "Load game",
                                    "Delete",
                                    "Load",
                                    "Delete the save",
                                    "Name",
                                    "Date",
                                    "Time",
                                    "The game could not be saved. Try another name or free some disk space.",
                                    "Do you really want to delete this save?",
                                    "Save",
                                    "Game date",
                                    "Goal",
                                    "Play time",
                                    "Player",
                                    "Save game",
                                    "A save of this name exists. Do you want to overwrite it?"};
    Run(t, LoadMenuTexts, loadMenu);
    const char* const loadLabels[] = {"Rank", "Attribute", "Ships", "Cash", "Wealth", "Town"};
    Run(t, LoadMenuLabels, loadLabels);

    t[NoteOk] = "Very well";
    t[NoteLandingQuestion] = "The harbour master asks whether you wish to land under the flag of %1.";
    const char* const landingNations[] = {"England", "France", "Holland", "Spain"};
    // The same four names in the same order as the nation names above, but under ids of their own,
    // so the note's wording can be changed without touching the general names.
    Run(t, NoteLandingNations, landingNations);
    t[NoteVisitEven] = "%1, %2 from %3 wishes to speak with you.";
    t[NoteVisitOdd] = "%1, %2 of %3 is waiting for you.";
    t[NoteSuitor] = "%1, %2 %3 asks for your hand.";
    t[NoteResultOne] = "The enemy's ship is beaten. Will you take her?";
    t[NoteResultOneHead] = "Victory";
    t[NoteResultMany] = "%1 of the enemy's ships are beaten. Will you take them?";
    t[NoteResultManyHead] = "Victory";
    t[NoteResultYes] = "Take them";
    t[NoteResultNo] = "Sink them";
    // The phrases for the kinds are in lower case with an article because they fit the %1 in "You
    // have caught %1 %2": "the feared captain" and then the name. The text for other kinds keeps
    // the same form, so the sentence holds for a kind without its own words.
    t[NoteCaptainKind0] = "the feared captain";
    t[NoteCaptainKind1] = "the notorious captain";
    t[NoteCaptainKind2] = "the wanted captain";
    t[NoteCaptainKindOther] = "the captain";
    t[NoteCaptain] = "You have caught %1 %2. Will you hand him over to the governor?";
    t[NoteCaptainHead] = "A captain caught";
    t[NoteCaptainYes] = "Hand him over";
    t[NoteCaptainNo] = "Let him go";
    t[NoteGameEndOk] = "End the game";
    t[NoteGameEndContinue] = "Play on";
    t[NoteGameEndReachedHead] = "The goal is reached";
    t[NoteGameEndReached] = "Your time is up, and you have reached the goal of the scenario.";
    t[NoteGameEndHead] = "The time is up";
    t[NoteGameEnd] = "Your time is up, and the goal of the scenario was not reached.";
    t[NoteGoalHead] = "The goal is reached";
    t[NoteGoal] = "You have reached the goal of the scenario. Will you end the game or play on?";
    t[NoteSailHead] = "The convoy cannot sail";
    // The eight reasons share one frame: each starts with %1 and ends with the mark <l>, which
    // belongs to the text's layout and is not meant to be read. Keep both when changing the
    // wording, so that several reasons can stand one after another in the same form.
    t[NoteSailReason0] = "%1 The convoy has no captain.<l>";
    t[NoteSailReason1] = "%1 The convoy has too few sailors.<l>";
    t[NoteSailReason2] = "%1 The ships carry too much.<l>";
    t[NoteSailReason3] = "%1 The ships carry far too much.<l>";
    t[NoteSailReason4] = "%1 The ships are damaged.<l>";
    t[NoteSailReason5] = "%1 The ships are badly damaged.<l>";
    t[NoteSailReason6] = "%1 The convoy is held in the harbour.<l>";
    t[NoteSailReason7] = "%1 The convoy has no ship.<l>";
    t[NoteNewShip] = "A new ship has joined your convoy.";
    t[NoteNewShipHead] = "A new ship";
    t[NoteTown] = "Your convoy has reached the town.";
    t[NoteTownHead] = "In the harbour";
    t[TownEntranceEnter] = "Enter the harbour";
    t[TownEntranceSailOn] = "Sail on";
    t[TownEntranceAttack] = "Attack the town";
    t[NoteConvoy] = "Your convoy's morale is low.";
    t[NoteConvoyHead] = "Low morale";
    t[NoteMutiny] = "%1 sailors have mutinied, %2 are lost, and they took %3.";
    t[NoteMutinyHead] = "Mutiny";
    t[NoteDesertion] = "%1 sailors have deserted and taken %2.";
    t[NoteDesertionHead] = "Desertion";
    t[NotePrepareMet] = "Your convoy meets another convoy.";
    t[NotePrepareAttacked] = "Your convoy is attacked!";
    t[NotePrepareBattle] = "A battle is about to begin.";
    t[NoteGreetingNews] = "They return your greeting and tell their news: it is in your log book.";
    t[NoteGreetingNoNews] = "They return your greeting, but have no news for you.";
    t[NoteGreetingUnanswered] = "They do not answer your greeting.";
    t[NoteTownAttack] = "The town is taken. Will you give it to %1?";
    t[NoteTownAttackHead] = "A town taken";
    t[NoteTownAttackYes] = "Give it";
    t[NoteTownAttackNo] = "Plunder it";
    t[NotePlunder] = "The plunder of the town comes to %1.";
    t[NotePlunderHead] = "Plunder";
    t[NoteGoalHeadline] = "Your goal";
    // Each thanks leaves %1 at the end for a further sentence. NoteTownTakenCount is such a
    // sentence, with its own capital letter and full stop, so none follows the mark here.
    const char* const townTaken[] = {"England thanks you. %1", "France thanks you. %1", "Holland thanks you. %1",
                                     "Spain thanks you. %1"};
    Run(t, NoteTownTaken, townTaken);
    t[NoteTownTakenCount] = "You have taken %1 of %2 towns before %3.";
    t[NoteLoserEscapedHead] = "You have escaped the enemy";
    // Told when the player's ship has sailed out of a town battle, its towers standing.
    t[NoteLoserShip] = "Your ship has sailed out of reach of the town's guns.";
    t[NoteLoserShipHead] = "Out of the town's reach";
    t[NoteRepairCost] = "The repairs would cost %1, more than your house can pay.";
    t[NoteLoot] = "The loot of %1 leaves %2 for you: %3.";
    t[NoteLootHead] = "The loot is shared";
    // From the poorest share to the richest. The phrases fit the %3 that ends the loot sentence
    // above, hence the small letter and the missing full stop.
    const char* const lootClasses[] = {"a poor share", "a fair share", "a good share", "a rich share"};
    Run(t, NoteLootClasses, lootClasses);
    t[NoteUnready] = "The convoy is not ready to sail.";
    t[NoteUnreadyHead] = "Not ready";
    t[NoteHostileTownHead] = "A hostile town";
    t[NoteHostileTownLanding] = "%1 is hostile to you. Your convoy lies off the town, ready to put armed men ashore.";
    t[NoteHostileTownNoLanding] = "%1 is hostile to you. Your convoy lies off the town and cannot put anyone ashore.";
    t[NoteTreasure] = "You have found a treasure worth %1.";
    t[BattleEndSunk] = "Your ship has gone down.";
    t[BattleEndReleased] = "The enemy plundered your ship and let her go.";
    t[BattleEndTaken] = "The enemy has taken your ship.";
    t[BattleEndBarrels] = "Captured barrels: %1";
    t[BattleEndMoney] = "The enemy took %1 from you.";
    t[TownViewWife] = "Your wife's house";
    t[TownViewMarket] = "The market place";
    t[TownViewShipyard] = "The shipyard";
    t[TownViewTreasureBox] = "The town's treasure chest";
    t[TownViewGovernor] = "The governor's palace";
    t[TownViewTavern] = "The tavern";
    t[TownViewMissionTrader] = "A trader with a task";
    t[TownViewWantedPosters] = "The wanted posters";
    t[TownViewLeave] = "Back to the ships";
    t[TownViewTownGate] = "The town gate";

    // The centres' page buttons and the harbour trade's notes.
    t[CentreCargoTrade] = "Sailors, settlers and cannons";
    t[CentreGoodsTrade] = "Goods";
    t[CentrePirateList] = "Wanted pirates";
    t[CentreWife] = "Talk to your wife";
    t[CentreShipRepair] = "Repair ships";
    t[CentreShipSale] = "Sell ships";
    t[CentreTransferShips] = "Ships";
    t[CentreTransferGoods] = "Goods";
    t[CentreTransferCargo] = "Sailors and cannons";
    t[CentreTreasureBox] = "Divide the loot";
    t[CentreGovernor] = "Talk to the governor";
    t[TradeLeastCrew] = "The convoy needs at least %1 sailors.";
    t[TradeCannonRoom] = "Room for cannons:";
    t[LogbookOrders] = "Orders";
    t[LogbookNews] = "News";
    t[LogbookPersonal] = "Your house";
    t[LogbookWealth] = "Wealth";
    t[LogbookOverview] = "Map of the Caribbean";
    t[LogbookPopulation] = "The nations' people";
    t[LogbookUnreadOrders] = "Unread orders";
    t[LogbookChronicle] = "Chronicle";
    t[ConsolePaused] = "The game is paused.";
    // The three words after this text fit its %1, so a tooltip reads "The crew's morale: high".
    t[MoraleTooltip] = "The crew's morale: %1";
    t[MoraleHigh] = "high";
    t[MoraleFair] = "fair";
    t[MoraleLow] = "low";

    // A conversation in a town: what the person says, by the state of the conversation.
    t[DaughterTitle] = "%1, the governor's daughter";
    t[AnswerGoOn] = "Go on";
    t[AnswerAccept] = "Agreed";
    t[AnswerPay] = "Pay %1";
    t[AnswerDecline] = "No, thank you";
    t[TalkCelebrationTaken] = "The festival on %1 is already promised to %2.";
    t[TalkBounty] = "%1, the bounty on %2 is yours: %3.";
    t[TalkRansom] = "I will pay you %1 for your captive %2. Will you hand him over?";
    t[TalkStandingOffer] = "%1, %2 thinks little of you. For %3 I can put in a good word for you.";
    t[TalkStandingTooDear] = "%1, %2 thinks little of you. A good word would cost %3, and you do not have it.";
    t[TalkStandingBought] = "It is done. Your name is good again in this colony.";
    // The two literals are joined into one text, and the blank that parts "reward" from "every"
    // stands at the end of the first. Five values go in: the enemy's name is %1 at the start and
    // its ships are %5 near the end, since the one names the country and the other may need
    // another form of the word.
    t[TalkLetterOffer] = "%3 is at war with %1. For %2 I can give you a letter of marque: %4 will then reward "
                         "every ship of %5 that you take.";
    t[TalkLetterOfferLast] = "My offer stands: a letter of marque against %1 for %2, in the name of %3.";
    const char* const lettersBought[] = {"Here is your letter of marque. %1 is glad of you against the English.",
                                         "Here is your letter of marque. %1 is glad of you against the French.",
                                         "Here is your letter of marque. %1 is glad of you against the Dutch.",
                                         "Here is your letter of marque. %1 is glad of you against the Spanish."};
    // The index here is the nation the letter is directed against, not the one that grants it; the
    // granting nation is the %1 inside the sentence. Entry 0 therefore speaks of taking ships from
    // the English.
    Run(t, TalkLetterBought, lettersBought);
    // Continues one of the four sentences above, hence the blank at the start. It uses %1 for the
    // same granting nation as they do and adds the enemy as %2.
    t[TalkLetterBoughtEnd] = " Bring in the ships of %2 and %1 will not forget it.";
    t[TalkLetterLost] = "The war is over. There is no letter of marque to be had now.";
    t[TalkCelebrationOffer] =
        "%1, the town would hold a festival in your honour on %2. It costs %3, and %4 guests would come.";
    // The three leads end with a colon and a blank because the task itself is told right after
    // them. They carry no mark for it: the text is to be put behind them, not inside.
    t[TalkGlobalMissionLead] = "The Crown has a task for a trader of its own nation: ";
    t[TalkNextMissionLead] = "There is more to be done: ";
    t[TalkMissionLead] = "I have a task for you: ";
    t[TalkDealOver] = "Our business is done.";
    t[TalkCelebrationDeal] = "Bring what the festival needs: the town will pay for it.";
    t[TalkDealGives] = "%1, here is what I promised you. Take it aboard.";
    t[TalkDealAsks] = "%1, have you brought what we agreed on?";
    t[TalkPromotion] = "You have done well. The Crown raises you to the next rank.";
    t[TalkPromotionMissing] = "You still lack what the next rank asks of you. Trade more and serve the Crown.";
    // The farewells and the refusals below come in three grades of warmth, low, level 2 and level
    // 3. Each has its own named id, so both sets have to be kept in the same grades when one is
    // changed.
    t[TalkGovernorDoneLow] = "That is all. Good day.";
    t[TalkGovernorDoneLevel2] = "That is all for today. My door is open to you.";
    t[TalkGovernorDoneLevel3] = "That is all, my friend. Come back soon.";
    t[TalkGovernorNothingLow] = "I have nothing for you. Good day.";
    t[TalkGovernorNothingLevel2] = "I have nothing for you today. Come again.";
    t[TalkGovernorNothingLevel3] = "I have nothing for you today, my friend. Come back soon.";
    t[TalkDaughterDone] = "It was a pleasure to talk with you.";
    t[TalkDaughterNothing] = "My father is busy. I have nothing to tell you.";
    t[TalkPirateSeen] = "They say %1 was seen near %2. Shall I mark the place on your chart?";
    t[TalkStarvation] = "People are starving in %1.";
    t[TalkSettlers] = "%1 is looking for settlers.";
    t[TalkRecession] = "Trade is poor in %1 these days.";
    const char* const wifeGreetings[] = {"Welcome home, %1.", "Welcome home, %1. I missed you.",
                                         "%1! You have been away so long.",
                                         "%1, at last! I thought you would never come back."};
    // The greetings go from a short absence to a very long one, so a higher index means that the
    // player has stayed away longer.
    Run(t, TalkWifeGreeting, wifeGreetings);
    const char* const governorGreetings[] = {"What do you want, %1?", "Good day, %1. What brings you here?",
                                             "Welcome, %1. It is good to see you."};
    // From the coldest to the warmest; a higher index stands for a better standing with the
    // governor. The greetings for a return, a known name and a first visit are separate ids
    // outside this scale.
    Run(t, TalkGovernorGreeting, governorGreetings);
    t[TalkGovernorGreetingAgain] = "Welcome back, %1, my friend.";
    t[TalkGovernorGreetingKnown] = "Welcome to my town, %1. The other governors speak well of you.";
    t[TalkGovernorGreetingFirst] = "Welcome to my town, %1. I have heard much of you.";
    const char* const proposals[] = {
        "%1, my daughter has taken a liking to you. Will you marry her?",
        "%1, you would make my daughter a fine husband. Will you take her hand?",
        "%1, my daughter speaks of no one else. Will you marry her?",
        "%1, a man of your standing should have a wife. Will you marry my daughter?",
        "%1, my daughter is of age, and she likes you. Will you ask for her hand?",
        "%1, I would be proud to call you my son. Will you marry my daughter?",
        "%1, my daughter has refused every suitor but you. Will you marry her?",
        "%1, a wedding would bind our houses. Will you marry my daughter?",
        "%1, my daughter waits for your answer. Will you marry her?",
        "%1, I give you my daughter's hand, if you will take it.",
    };
    // The ten wordings mean the same and each takes just the player's name as %1, so any of them
    // can stand for another. A new one has to keep to that single mark and extends the run by one
    // id.
    Run(t, TalkProposal, proposals);
    t[TalkMarried] = "You are my son now. Take good care of my daughter.";

    // The log book's pages; a text of the name runs that shares their id gives way.
    const std::pair<std::uint32_t, const char*> logbook[] = {
        {4133, "Treasure maps"},
        {4255, "%2 %1"},
        {4256, "your wife"},
        {4260, "Goods made here"},
        {5014, "nobody knows you"},
        {5015, "a name in the ports"},
        {5016, "known along the coast"},
        {5017, "a respected trader"},
        {5018, "a trader of renown"},
        {5019, "a man of standing"},
        {5020, "a power at sea"},
        {5021, "a great merchant"},
        {5022, "a legend of trade"},
        {5023, "the master of the Caribbean"},
        {6212, "not visited yet"},
        {6232, "England"},
        {6233, "France"},
        {6234, "Holland"},
        {6235, "Spain"},
        {6764, "There are no unread messages."},
        {6765, "There are no read messages."},
        {7234, "Near %1"},
        {LogbookTexts::kRollReadTab, "Read"},
        {LogbookTexts::kRollRoutesTab, "Trade routes"},
        {LogbookTexts::kRollPiratesTab, "Pirates"},
        {LogbookTexts::kRollTrash, "X"},
        {LogbookTexts::kPopulationNoData, "Too little history yet"},
        {LogbookTexts::kPopulationMonths, "12 months"},
        {LogbookTexts::kPopulationYears, "Since the start"},
        {LogbookTexts::kTreasureNoMaps, "You hold no treasure maps."},
        {LogbookTexts::kTreasureNext, "Next map"},
        {LogbookTexts::kPersonalLabels, "Name"},
        {LogbookTexts::kPersonalLabels + 1, "Rank"},
        {LogbookTexts::kPersonalLabels + 2, "Reputation"},
        {LogbookTexts::kPersonalLabels + 3, "Wife"},
        {LogbookTexts::kPersonalLabels + 4, "Missions"},
        {LogbookTexts::kPersonalLabels + 5, "Ships attacked"},
        {LogbookTexts::kPersonalLabels + 6, "Pirates hunted"},
        {LogbookTexts::kPersonalLabels + 7, "Towns annexed"},
        {LogbookTexts::kPersonalWars, "At war with"},
        {LogbookTexts::kPersonalLetters, "Letters of marque against"},
        {LogbookTexts::kPersonalTowns, "Largest towns"},
        {LogbookTexts::kWealthLabels, "Current loot"},
        {LogbookTexts::kWealthLabels + 1, "The crew's share"},
        {LogbookTexts::kWealthLabels + 2, "Your share"},
        {LogbookTexts::kWealthLabels + 3, "Private fortune"},
        {LogbookTexts::kPersonalShipsTip, "Ships plundered / ships taken / ships sunk"},
        {LogbookTexts::kPersonalPiratesTip, "Pirates beaten / pirate reports made"},
        {LogbookTexts::kPersonalTownsTip, "Towns taken / towns the goal asks for"},
    };
    // This has to be the last writing to the map: it replaces whatever an earlier run has left
    // under the same ids, and a run called after it would take those ids back. Some ids stand in
    // the list as plain numbers, so a clash with a named run can't be seen from the names. If an
    // id were entered twice in the list, the later line would win.
    for (const auto& [id, text] : logbook)
        t[id] = text;

    // The map gives its entries in rising id order, so the list is sorted and holds no id twice
    // without any further step.
    std::vector<SText> texts;
    // The loop takes each entry by plain reference so that its text can be moved out; the id is
    // the map's key and can't be changed. Afterwards the map holds hollow strings, which does no
    // harm because it is not read again before it goes out of scope.
    for (auto& [id, text] : t)
        texts.push_back({id, std::move(text)});
    return texts;
}
} // namespace

// Gives out the one description of this world, which joins the map shapes, towns, hideouts, start
// years, captains, texts and screen layouts. It is built at the first call and then kept until the
// program ends, so callers may hold on to the reference, but they can't change what it refers to.
// Later calls cost next to nothing.
const SDescription& Caribbean()
{
    // The lambda is there so that a constant object can be filled step by step: it works on an
    // ordinary local and the finished result becomes the constant. As a local static it is set up
    // once, even when several threads make the first call together. The functions called inside
    // must not call Caribbean() themselves, since the object is not ready at that point.
    static const SDescription description = []
    {
        SDescription d;
        d.shapes = Shapes();
        // Has to come before the texts, which read the towns from here. The start years are tied
        // to this list too, but by fixed town numbers and not by reading it.
        d.towns = Towns();
        d.hideouts = Hideouts();
        d.years = Years();
        d.captains = Captains();
        // Takes the finished town list, so that names and town numbers come from one source.
        // Called before the towns are set, it would find an empty list and leave out the town
        // names without any error.
        d.texts = Texts(d.towns);
        // This is an assignment and not an addition, so it has to stand before the loops below;
        // placed after one of them it would throw away the layouts gathered so far. The front
        // end's screens therefore lead the list.
        d.screens = FrontEndScreens();
        // Each of these loops adds the layouts of one group behind those already there, so the
        // groups stay together in the order of the calls. The layouts are moved rather than
        // copied, which leaves the list they came from spent; it is not used again after the loop.
        // A group that returns no layouts adds nothing. A new group of screens needs a loop of its
        // own here, or its layouts will not be in the description.
        for (SScreenLayout& layout : BuildingScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : BattleScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : TradeScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : SeaScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : SideStripScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : SeaChartScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : LogbookScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : ShipyardScreens())
            d.screens.push_back(std::move(layout));
        for (SScreenLayout& layout : TopMenuScreens())
            d.screens.push_back(std::move(layout));
        // The last group, so the town screens end the list. The order among the groups is set by
        // these calls alone; nothing sorts the layouts or looks for duplicates afterwards.
        for (SScreenLayout& layout : TownScreens())
            d.screens.push_back(std::move(layout));
        // The local is handed over whole as the value of the static above. Whatever the
        // description should contain has to be added before this point, since it is constant from
        // then on.
        return d;
    }();
    return description;
}
} // namespace NSampleWorld
