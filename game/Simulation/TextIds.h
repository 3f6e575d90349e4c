#pragma once

#include <cstdint>

// The ids of the game's text table ("Scripts\Global.res") that the game formats or shows. Every id is written
// here once; the code adds an index to a run's first id. The catalogue at the end lists every run with the
// number of arguments its texts are filled with, so the localisation data can be checked against the code.
namespace NTextIds
{
// Name registry: names by kind and number.
constexpr std::uint32_t FirstNames = 7060;         // 111: first names 0 to 110
constexpr std::uint32_t FirstNamesFrom130 = 4431;  // 100: first names 130 to 229
constexpr std::uint32_t FamilyNames = 6241;        // 103: family names 0 to 102
constexpr std::uint32_t FamilyNamesFrom130 = 4222; // 100: family names 130 to 229
constexpr std::uint32_t BuccaneerNames = 5146;     // 50
constexpr std::uint32_t BuccaneerNameOther = 5753;
constexpr std::uint32_t UniquePirateNames = 6439;   // 20
constexpr std::uint32_t TownNames = 6927;           // 60: the fixed towns, as the town file names them
constexpr std::uint32_t NationNames = 6222;         // 4
constexpr std::uint32_t ShipTypeNames = 6549;       // 10: ship types 0 to 9
constexpr std::uint32_t ShipTypeNamesFrom10 = 4225; // 4: ship types 10 to 13
constexpr std::uint32_t ShipTypeTooltips = 4289;    // 14: the ship lists' tooltips of ship types 0 to 13
constexpr std::uint32_t RankNames = 6524;           // 10
constexpr std::uint32_t WareNames = 5449;           // 20
constexpr std::uint32_t TraderFamilyName = 4423;    // %1 a trader's family name (a founded town's name)

// Display names of convoys, by the convoy's grade (four each) where a run is given.
constexpr std::uint32_t ConvoyCaptainLong = 4488;  // 4, %1 the captain
constexpr std::uint32_t ConvoyCaptainShort = 4492; // 4
constexpr std::uint32_t ConvoyNamedLong = 4496;    // 4, %1 the captain
constexpr std::uint32_t ConvoyNamedShort = 4500;   // 4
constexpr std::uint32_t ConvoyPirate = 4504;
constexpr std::uint32_t ConvoyTraderLong = 4505;       // 4
constexpr std::uint32_t ConvoyTraderShort = 4509;      // 4
constexpr std::uint32_t ConvoyTransportLong = 4513;    // 4
constexpr std::uint32_t ConvoyTransportShort = 4517;   // 4
constexpr std::uint32_t ConvoyUniquePirateLong = 4521; // %1 the pirate
constexpr std::uint32_t ConvoyUniquePirateShort = 4522;
constexpr std::uint32_t ConvoyTreasureLong = 5237;
constexpr std::uint32_t ConvoyTreasureShort = 4527;
constexpr std::uint32_t ConvoyOther = 5369; // %1 first name, %2 family name

// Houses.
constexpr std::uint32_t HouseOfPerson = 5370; // %1 first name, %2 family name
constexpr std::uint32_t HouseOfTown = 5371;   // %1 the town
constexpr std::uint32_t AdviceStart = 5024;
constexpr std::uint32_t AdviceShortfall = 5025;
constexpr std::uint32_t AdviceNoShortfall = 5026;
constexpr std::uint32_t AdviceGoalReached = 5027;
constexpr std::uint32_t AdviceMissionEnded = 4988;

// The sixteen game set-ups: two texts per nation.
constexpr std::uint32_t SetupSpanienFirst = 6466;
constexpr std::uint32_t SetupSpanienSecond = 6465;
constexpr std::uint32_t SetupEnglandFirst = 7210;
constexpr std::uint32_t SetupEnglandSecond = 7209;
constexpr std::uint32_t SetupFrankreichFirst = 7212;
constexpr std::uint32_t SetupFrankreichSecond = 7211;
constexpr std::uint32_t SetupHollandFirst = 7217;
constexpr std::uint32_t SetupHollandSecond = 7216;

// Numbers, dates, levels and titles.
constexpr std::uint32_t AmountA = 5368;           // %1 the amount
constexpr std::uint32_t AmountB = 5385;           // %1 the amount
constexpr std::uint32_t NumberI = 5366;           // %1 the number
constexpr std::uint32_t NumberA = 5367;           // %1 the number
constexpr std::uint32_t DateNumeric = 5334;       // %1 day, %2 month, %3 year
constexpr std::uint32_t DateWithMonthName = 5335; // %1 day, %2 month name, %3 year
constexpr std::uint32_t MonthNamesAlt = 6131;     // 12, in the order of the month table
constexpr std::uint32_t MonthNames = 6143;        // 12, in the order of the month table
// Where months 1 to 12 stand in each run of month names.
inline constexpr std::uint32_t MonthIndex[12] = {4, 3, 7, 0, 8, 6, 5, 1, 11, 10, 9, 2};
constexpr std::uint32_t LevelNames = 6674;  // 10
constexpr std::uint32_t LevelNumber = 6534; // %1 the level above 9
constexpr std::uint32_t TraderTitle = 6219; // %1 rank, %2 first name, %3 family name
constexpr std::uint32_t FittedName = 6220;  // %1, %2 the two names
// What a mission's log-book message gains at its end: its success, its failure, a sum of money.
constexpr std::uint32_t MissionSucceeded = 6111;
constexpr std::uint32_t MissionFailed = 6112;
constexpr std::uint32_t MissionAmount = 6118; // %1 the amount
// Stands for the empty text in the missions' texts; never looked up, so the catalogue leaves it out.
constexpr std::uint32_t EmptyText = 4982;

// Display texts of the interface: numbers, times, names and states.
constexpr std::uint32_t PlayTime = 5199;             // %1 hours, %2 minutes, %3 seconds
constexpr std::uint32_t DateWithMonthNameAlt = 5334; // %1 day, %2 month name, %3 year
constexpr std::uint32_t TimeHms = 7241;              // %1, %2, %3 two digits each
constexpr std::uint32_t MoneySeparator = 7242;       // between groups of three digits
constexpr std::uint32_t TimeHm = 7243;               // %1, %2 two digits each
constexpr std::uint32_t GovernorTitle = 5406;        // %1 the governor's town
constexpr std::uint32_t PirateTownHeading = 4425;    // %1 the town
constexpr std::uint32_t PirateListTown = 6435;       // %1 the town
constexpr std::uint32_t PirateListNoTown = 5012;
constexpr std::uint32_t ConvoyNoNation = 6226;
constexpr std::uint32_t InvalidShipType = 6665;
constexpr std::uint32_t ReputationLevels = 5116;  // 6
constexpr std::uint32_t ReputationLevelsB = 5387; // 4
constexpr std::uint32_t BattleNationLine = 5053;  // %1 the nation, %2 the standing with it
constexpr std::uint32_t AttributeNames = 6468;    // 3, by the player's attribute value
constexpr std::uint32_t FittedNameInitial = 6221; // %1 the first name's initial, %2 family name
constexpr std::uint32_t NoCaptainName = 7054;
constexpr std::uint32_t ConvoyNoCourse = 4126;
constexpr std::uint32_t CostHighlighted = 5101;       // %1 the cost in mark-up
constexpr std::uint32_t CostPlain = 4427;             // %1 the cost
constexpr std::uint32_t ShipyardInGoodRepair = 4627;  // the repair's price when nothing is damaged
constexpr std::uint32_t TownGeneralInfo = 4241;       // %1 size, %2 population, %3 strength, %4 governor
constexpr std::uint32_t TownGeneralInfoShort = 4242;  // %1 size, %2 population, %3 strength
constexpr std::uint32_t TownSizeClasses = 7191;       // 5
constexpr std::uint32_t PirateTownGeneralInfo = 4426; // %1 size, %2 population
constexpr std::uint32_t BattleSignTooltipEmpty = 4227;
constexpr std::uint32_t BattleSignTooltip = 4228; // %1 the sign's text
constexpr std::uint32_t PersonName = 6218;        // %1 a name
constexpr std::uint32_t TwoNames = 5413;          // %1, %2 two names
constexpr std::uint32_t TownGateGreeting = 5673;  // %1 a name, %2 one of the two below
constexpr std::uint32_t TownGateGreetingNo = 5122;
constexpr std::uint32_t TownGateGreetingYes = 5124;
constexpr std::uint32_t TownGateNation = 6719; // %1 the nation
constexpr std::uint32_t TownGateStates = 6720; // 4, by nation, %1 the town
constexpr std::uint32_t ControllerName = 6604; // %1 a name
constexpr std::uint32_t ControllerPlain = 6605;
constexpr std::uint32_t TownInfoPopulation = 6778; // %1 the town's population
// The town view's buildings, their tooltips.
constexpr std::uint32_t TownViewWife = 5470;
constexpr std::uint32_t TownViewMarket = 6728;
constexpr std::uint32_t TownViewShipyard = 6729;
constexpr std::uint32_t TownViewTreasureBox = 7049;
constexpr std::uint32_t TownViewGovernor = 5472;
constexpr std::uint32_t TownViewTavern = 6726;
constexpr std::uint32_t TownViewMissionTrader = 4691;
constexpr std::uint32_t TownViewWantedPosters = 7050;
constexpr std::uint32_t TownViewLeave = 5067;
constexpr std::uint32_t TownViewTownGate = 5066;
constexpr std::uint32_t ConvoyListB = 6779; // %1 the number
constexpr std::uint32_t PirateCount = 6663; // %1 the number
constexpr std::uint32_t PirateCountNone = 6669;
constexpr std::uint32_t Sailors = 6664;    // %1 the number
constexpr std::uint32_t Cannons = 6666;    // %1 the number
constexpr std::uint32_t InfoNumber = 5590; // %1 the number
constexpr std::uint32_t InfoNoNumber = 5591;
constexpr std::uint32_t InfoPlainA = 5592;
constexpr std::uint32_t InfoPlainB = 5593;
constexpr std::uint32_t InfoCount = 5594;     // %1 the number
constexpr std::uint32_t PersonNumberA = 6215; // %1 the number
constexpr std::uint32_t PersonNumberB = 6216; // %1 the number
constexpr std::uint32_t PersonNumberC = 6217; // %1 the number, "-" for none
constexpr std::uint32_t DiceBarred = 5554;    // 3
constexpr std::uint32_t DiceWins = 5557;      // 5, %1 the stake
constexpr std::uint32_t DiceNotes = 5562;     // 5
constexpr std::uint32_t DiceLoss = 5568;      // %1 the stake
constexpr std::uint32_t DiceNoteA = 5570;
constexpr std::uint32_t DiceNoteB = 5571;
constexpr std::uint32_t PopulationYears = 5597;  // the population page's caption, %1 the years shown
constexpr std::uint32_t PopulationMonths = 5598; // its caption over the last twelve months
constexpr std::uint32_t TransferPlain = 5589;
constexpr std::uint32_t TradeMoney = 7170;              // %1 the money
constexpr std::uint32_t TradeLoad = 7171;               // %1 the load, %2 the capacity
constexpr std::uint32_t TradeSailorsOffered = 4690;     // %1 the sailors
constexpr std::uint32_t TradeMoveCaptions = 6431;       // 2: the arrows between two convoys, left and right
constexpr std::uint32_t TradeArrowTooltips = 6836;      // 2: buy, sell
constexpr std::uint32_t TradeCargoTooltips = 6913;      // 5: move, sell and buy settlers, hire and dismiss sailors
constexpr std::uint32_t PirateListRewardHeading = 5013; // beside the shown pirate's reward
constexpr std::uint32_t PirateListStates = 6459;        // 5: values 0 to 3, then every other value
// What a person's choice of convoys or ships says when the player has none to offer.
constexpr std::uint32_t ChoiceNothingToOffer = 7181;
constexpr std::uint32_t ShipyardRefuses = 7208;
constexpr std::uint32_t BattleStartFlag = 6517; // 2: flag 0, flag set
constexpr std::uint32_t WareTooltips = 6782;    // 18: wares 0 to 17
constexpr std::uint32_t EventTooltips = 6800;   // 6
constexpr std::uint32_t SettlersNeeded = 6806;
constexpr std::uint32_t SettlersAvailable = 6807;
constexpr std::uint32_t WareTooltip18 = 6906;
// The ship choice list's captions: the player may choose no ship, or must choose one.
constexpr std::uint32_t ShipListOptional = 4487;
constexpr std::uint32_t ShipListRequired = 6640;

// Player messages of the session.
constexpr std::uint32_t MessageKind10 = 6740; // %1 town, %2 person
constexpr std::uint32_t MessageKind6 = 6741;  // %1 town
constexpr std::uint32_t MessageKind7 = 6742;  // %1 town, %2 the reason
constexpr std::uint32_t MessageKind8 = 6743;  // %1 person
constexpr std::uint32_t MessageKind15 = 6744; // %1 town
constexpr std::uint32_t MessageKind18 = 6745; // %1 town
constexpr std::uint32_t MessageKind4 = 6746;  // %1 person
constexpr std::uint32_t MessageKind3 = 6747;
constexpr std::uint32_t MessageKind2 = 6748;
constexpr std::uint32_t MessageKind21Rank8 = 6749;
constexpr std::uint32_t MessageKind21 = 6750; // %1 the rank
constexpr std::uint32_t MessageKind21Rank9 = 6751;
constexpr std::uint32_t MessageKind21Rank7 = 6752;
constexpr std::uint32_t MessageKind21Rank6 = 6753;
constexpr std::uint32_t MessageKind21Rank5 = 6754;
constexpr std::uint32_t MessageKind9 = 6755;        // %1 person
constexpr std::uint32_t MessageKind11 = 6756;       // %1 town
constexpr std::uint32_t MessageKind5 = 6757;        // %1 town
constexpr std::uint32_t MessageKind0 = 6758;        // %1 town
constexpr std::uint32_t MessageKind18Known = 6759;  // %1 town
constexpr std::uint32_t MessageKind14 = 6760;       // %1 town
constexpr std::uint32_t MessageKind12 = 5100;       // %1 first name, %2 town
constexpr std::uint32_t MessageKind7Reasons = 5128; // 4, by the high byte of the value
constexpr std::uint32_t MessageKind24 = 4424;
constexpr std::uint32_t PlayerInfo = 5372; // %1 house, %2 address
constexpr std::uint32_t GameSpeeds = 6633; // 3, by game speed
constexpr std::uint32_t StateMismatch = 4240;

// Log book and chronicle.
constexpr std::uint32_t LogSenderWorld = 4956;
constexpr std::uint32_t LogNewCaptainHead = 5609;
constexpr std::uint32_t LogNewCaptain = 5610; // %1 first, %2 family name
constexpr std::uint32_t LogArrivalHead = 5626;
constexpr std::uint32_t LogArrivalAtSea = 5627;
constexpr std::uint32_t LogArrivalInTown = 5628; // %1 town
constexpr std::uint32_t LogArrivalColony = 5624; // %1 town
constexpr std::uint32_t LogArrivalTown = 5625;   // %1 town
constexpr std::uint32_t LogTaxHead = 5642;
constexpr std::uint32_t LogTax = 5643; // %1 trader, %2 amount, %3 town
constexpr std::uint32_t LogLoanHead = 5599;
constexpr std::uint32_t LogLoan = 5600; // %1 trader, %2 amount, %3 date, %4 town
constexpr std::uint32_t LogGreetingHead = 4128;
constexpr std::uint32_t LogGreeting = 4129; // %1 sender
constexpr std::uint32_t LogShipHead = 5618; // %1 ship type
constexpr std::uint32_t LogShipNoCaptain = 5619;
constexpr std::uint32_t LogShipCaptain = 5620; // %1 first, %2 family name, %3 number
constexpr std::uint32_t LogStorm = 5641;
constexpr std::uint32_t LogEventHead = 5630;
constexpr std::uint32_t LogEvents = 5632; // 9
constexpr std::uint32_t LogWeddingHead = 5647;
constexpr std::uint32_t LogWedding = 6382; // %1 first, %2 family name, %3 town, %4 date
constexpr std::uint32_t LogMutiny = 5629;
constexpr std::uint32_t LogDesertion = 5644;
constexpr std::uint32_t LogPromotionHead = 5621;
constexpr std::uint32_t LogPromotion = 5622;      // %1 level, %2 first, %3 family, %4 and %5 nations, %6 town
constexpr std::uint32_t LogPromotionOther = 5623; // %1 level, %2 first, %3 family, %4 to %6 nations, %7 town
constexpr std::uint32_t LogShareHead = 5645;
constexpr std::uint32_t LogShare = 5646; // %1 sender, %2 amount
constexpr std::uint32_t LogPirateHead = 5606;
constexpr std::uint32_t LogPirateIntro = 5601;
constexpr std::uint32_t LogPirateKinds = 5602; // 4, %1 the pirate
constexpr std::uint32_t LogHuntHead = 5608;
constexpr std::uint32_t LogHunt = 5607; // %1 the pirate, %2 town
constexpr std::uint32_t LogRouteHead = 5611;
constexpr std::uint32_t LogRoutes = 5612; // 6, %1 town from the third on
constexpr std::uint32_t LogGovernorHead = 5648;
constexpr std::uint32_t LogGovernor = 5649; // %1 and %2 town, %3 first, %4 family, %5 town
constexpr std::uint32_t LogInterestHead = 7226;
constexpr std::uint32_t LogInterest = 7227;       // %1 amount
constexpr std::uint32_t NewsTownA = 5210;         // 5, by nation, %1 town
constexpr std::uint32_t NewsTownB = 5200;         // 4, by nation, %1 town
constexpr std::uint32_t NewsTownC = 5219;         // %1 town
constexpr std::uint32_t NewsPromotion = 5220;     // 4, by nation, %1 level, %2 first, %3 family, %4 town
constexpr std::uint32_t NewsPeace = 5208;         // %1, %2 nations
constexpr std::uint32_t NewsWar = 5209;           // %1, %2 nations
constexpr std::uint32_t NewsRank = 5224;          // %1 first, %2 family, %3 level
constexpr std::uint32_t NewsUniquePirate = 4486;  // %1 pirate, %2 level, %3 first, %4 family
constexpr std::uint32_t NewsUniquePirates = 5215; // 4, by the beaten nation, %1 pirate
constexpr std::uint32_t NewsWant = 5204;          // 4, by nation, %1 town
constexpr std::uint32_t NewsTownNation = 5227;    // 4, by the old nation, %1 town, %2 new nation
constexpr std::uint32_t NewsTownFallen = 5225;    // %1 town
constexpr std::uint32_t NewsTownHeld = 5226;      // %1 town
constexpr std::uint32_t NewsTownD = 4661;         // 4, by nation, %1 town
constexpr std::uint32_t NewsTownE = 4665;         // 4, by nation, %1 town
constexpr std::uint32_t NewsPirateTown = 4669;    // %1 pirate, %2 town
constexpr std::uint32_t NewsTownF = 4660;         // %1 town
constexpr std::uint32_t NewsWorldHead = 4654;
constexpr std::uint32_t NewsRaid = 4655; // 4, by nation, %1 town
constexpr std::uint32_t NewsRaidEnd = 4659;
constexpr std::uint32_t NewsWorld = 4650; // 4
constexpr std::uint32_t LogPrize = 5500;  // %1 number, %2 amount, %3 date, %4 state
constexpr std::uint32_t LogPrizePaid = 5498;
constexpr std::uint32_t LogPrizeOpen = 5501;
constexpr std::uint32_t LogOrderReport = 5494; // %1 number, %2 to %4 amounts

// The front end's menus.
constexpr std::uint32_t MenuBack = 5112;
constexpr std::uint32_t MenuContinue = 5113;
constexpr std::uint32_t ScenarioNames = 5353;         // 4
constexpr std::uint32_t ScenarioGoals = 4549;         // 4 by nation, %1 and %2 the two goal numbers
constexpr std::uint32_t ScenarioDescriptions = 4557;  // 4 by scenario, %1 the nation's paragraph
constexpr std::uint32_t NationParagraphs = 4561;      // 16: 4 a nation, by scenario
constexpr std::uint32_t AttributeDescriptions = 6471; // by the attribute value, which is 1 or 2
constexpr std::uint32_t RefusedNameCharacters = 6673;
// A nation's difficulty by its level 0 to 5: level names of the fame levels.
inline constexpr std::uint32_t DifficultyLevels[6] = {LevelNames + 1, LevelNames + 3, LevelNames + 5,
                                                      LevelNames + 7, LevelNames + 8, LevelNames + 9};
constexpr std::uint32_t VersionLabel = 7229;
constexpr std::uint32_t GameStartErrorTitle = 5476;
constexpr std::uint32_t GameStartErrors = 5477;  // 3
constexpr std::uint32_t TitleMenuButtons = 9901; // 6
constexpr std::uint32_t CreditsLogoText = 9910;
constexpr std::uint32_t CreditLines = 9911;          // 12
constexpr std::uint32_t GameEndLabels = 9923;        // 6, the sample game end's row labels
constexpr std::uint32_t HallOfFameHeadings = 9929;   // 4, the sample hall of fame's column headings
constexpr std::uint32_t OptionLabels = 9933;         // 18, the sample options' and details panel's captions
constexpr std::uint32_t SampleTradeLabels = 9970;    // 13, the sample trading screens' captions and labels
constexpr std::uint32_t SampleSeaLabels = 9990;      // 4, the sample sea dialogs' button captions and help
constexpr std::uint32_t SampleShipyardLabels = 9960; // 7, the sample shipyard pages' captions and empty texts
constexpr std::uint32_t SampleCaptions = 9850;       // 10, the sample dialogs' button captions, the wanted list's texts
constexpr std::uint32_t SamplePauseText = 9811;      // the sample pause screen's text
constexpr std::uint32_t SampleHelpLines = 9800;      // 11, the sample help screen's caption and key lines
constexpr std::uint32_t SampleTownLabels = 9967;     // 3, the sample town gate's headings
constexpr std::uint32_t GameEndGoalReached = 5040;
constexpr std::uint32_t GameEndGoalMissed = 5041;
constexpr std::uint32_t HallOfFameCaption = 4622;
constexpr std::uint32_t MainMenuCaption = 6619;
constexpr std::uint32_t DisplayModes = 6405; // 2, by display mode
constexpr std::uint32_t OptionOff = 6407;
constexpr std::uint32_t OptionOn = 6411;
constexpr std::uint32_t LeaveGameTitle = 7228;
constexpr std::uint32_t LeaveGameQuestion = 7231;
constexpr std::uint32_t PlayTimeHoursMinutes = 4545; // %1 hours, %2 minutes
constexpr std::uint32_t SaveGoal = 4548;             // %1 and %2 the two goal numbers
constexpr std::uint32_t LoadMenuTexts = 5715;        // 17: the load and save menu's captions, questions, messages
constexpr std::uint32_t LoadMenuLabels = 9951;       // 6, the sample load menu's further description labels

// The log book's pages.
constexpr std::uint32_t LogbookNoMaps = 4133;
constexpr std::uint32_t LogbookWife = 4255; // %1 her family name, %2 her first name
constexpr std::uint32_t LogbookUnnamedWife = 4256;
constexpr std::uint32_t LogbookWares = 4260;
constexpr std::uint32_t LogbookReputations = 5014; // 10, by rank
constexpr std::uint32_t LogbookUnknownTown = 6212;
constexpr std::uint32_t LogbookNations = 6232; // 4
constexpr std::uint32_t LogbookNothingUnread = 6764;
constexpr std::uint32_t LogbookNothingRead = 6765;
constexpr std::uint32_t LogbookTreasurePlace = 7234; // %1 the town
constexpr std::uint32_t SampleLogbookLabels = 9740;  // 27, the sample log book's captions, labels and tooltips

// The town buildings' centres.
constexpr std::uint32_t CentreLeaveTooltip = 4422;
constexpr std::uint32_t TavernDiceButton = 5567;
// The centres' page buttons.
constexpr std::uint32_t CentreCargoTrade = 5055;
constexpr std::uint32_t CentreGoodsTrade = 5069;
constexpr std::uint32_t CentrePirateList = 5050;
constexpr std::uint32_t CentreWife = 4543;
constexpr std::uint32_t CentreShipRepair = 7184;
constexpr std::uint32_t CentreShipSale = 7186;
constexpr std::uint32_t CentreTransferShips = 7052;
constexpr std::uint32_t CentreTransferGoods = 7053;
constexpr std::uint32_t CentreTransferCargo = 5504;
constexpr std::uint32_t CentreTreasureBox = 4538;
constexpr std::uint32_t CentreGovernor = 4467;
// The harbour trade's notes: the least crew of the convoy, and the heading over its cannons' room.
constexpr std::uint32_t TradeLeastCrew = 5490; // %1 the least crew
constexpr std::uint32_t TradeCannonRoom = 5524;

// The log book's page buttons, the orders page's caption of its unread tab and the chronicle's button.
constexpr std::uint32_t LogbookOrders = 4135;
constexpr std::uint32_t LogbookNews = 4136;
constexpr std::uint32_t LogbookPersonal = 4138;
constexpr std::uint32_t LogbookWealth = 6632;
constexpr std::uint32_t LogbookOverview = 4646;
constexpr std::uint32_t LogbookPopulation = 5028;
constexpr std::uint32_t LogbookUnreadOrders = 4670;
constexpr std::uint32_t LogbookChronicle = 6861;

// The console's line while the game is paused.
constexpr std::uint32_t ConsolePaused = 5042;

// The convoy panel's morale icons: the tooltip with the morale's name, and the names from high to low.
constexpr std::uint32_t MoraleTooltip = 5048; // %1 the morale's name
constexpr std::uint32_t MoraleHigh = 5043;
constexpr std::uint32_t MoraleFair = 5044;
constexpr std::uint32_t MoraleLow = 5045;

// A conversation with a person in a town: its title, the answers and the lines by the dialog's state.
constexpr std::uint32_t DaughterTitle = 4096; // %1 her first name
constexpr std::uint32_t AnswerGoOn = 5114;
constexpr std::uint32_t AnswerAccept = 5115;
constexpr std::uint32_t AnswerDecline = 5106;
constexpr std::uint32_t AnswerPay = 9845;            // %1 the amount, the caption of a yes that costs money
constexpr std::uint32_t TalkCelebrationTaken = 6344; // %1 the festival's date, %2 the title of the trader who holds it
constexpr std::uint32_t TalkBounty = 6401;           // %1 the trader's title, %2 the pirate, %3 the bounty
constexpr std::uint32_t TalkRansom = 6363;           // %1 the ransom, %2 the captive
constexpr std::uint32_t TalkStandingOffer = 6362;    // %1 the trader's title, %2 the nation, %3 the price
constexpr std::uint32_t TalkStandingTooDear = 4989;  // the same
constexpr std::uint32_t TalkStandingBought = 4996;
// %1 the enemy, %2 the price, %3 and %4 the town's nation, %5 the enemy again.
constexpr std::uint32_t TalkLetterOffer = 4992;
constexpr std::uint32_t TalkLetterOfferLast = 6369; // %1 the enemy, %2 the price, %3 the town's nation
constexpr std::uint32_t TalkLetterBought = 6365;    // 4 by the enemy, %1 the town's nation
constexpr std::uint32_t TalkLetterBoughtEnd = 4223; // %1 the town's nation, %2 the enemy
constexpr std::uint32_t TalkLetterLost = 6370;
constexpr std::uint32_t TalkCelebrationOffer = 6347; // %1 the trader's title, %2 the date, %3 the cost, %4 the guests
// What a governor says before a mission's text: a task of the nation, another task, the first.
constexpr std::uint32_t TalkGlobalMissionLead = 4990;
constexpr std::uint32_t TalkNextMissionLead = 6390;
constexpr std::uint32_t TalkMissionLead = 4995;
constexpr std::uint32_t TalkDealOver = 6115;
constexpr std::uint32_t TalkCelebrationDeal = 6345;
constexpr std::uint32_t TalkDealGives = 6116; // %1 the trader's title
constexpr std::uint32_t TalkDealAsks = 6113;  // %1 the trader's title
constexpr std::uint32_t TalkPromotion = 4997;
constexpr std::uint32_t TalkPromotionMissing = 4998;
// A governor's and a daughter's last word, after an answer of this conversation and before any, by the level.
constexpr std::uint32_t TalkGovernorDoneLow = 4999;
constexpr std::uint32_t TalkGovernorDoneLevel2 = 6397;
constexpr std::uint32_t TalkGovernorDoneLevel3 = 6395;
constexpr std::uint32_t TalkGovernorNothingLow = 5000;
constexpr std::uint32_t TalkGovernorNothingLevel2 = 6400;
constexpr std::uint32_t TalkGovernorNothingLevel3 = 6398;
constexpr std::uint32_t TalkDaughterDone = 6356;
constexpr std::uint32_t TalkDaughterNothing = 6355;
constexpr std::uint32_t TalkPirateSeen = 6348;       // %1 the pirate, %2 the town near it
constexpr std::uint32_t TalkStarvation = 6352;       // %1 the town
constexpr std::uint32_t TalkSettlers = 6350;         // %1 the town
constexpr std::uint32_t TalkRecession = 6349;        // %1 the town
constexpr std::uint32_t TalkWifeGreeting = 6357;     // 4 by the days away: 5 or less, 10, 20, more; %1 his first name
constexpr std::uint32_t TalkGovernorGreeting = 5001; // 3 by the level 0 to 2, %1 the trader's title
// At level 3: a town visited before; a first visit, of a trader who has met a governor before or of one who has not.
constexpr std::uint32_t TalkGovernorGreetingAgain = 5004; // %1 the trader's title
constexpr std::uint32_t TalkGovernorGreetingKnown = 5005; // %1 the trader's title
constexpr std::uint32_t TalkGovernorGreetingFirst = 5006; // %1 the trader's title
constexpr std::uint32_t TalkProposal = 6371;              // 10, %1 the trader's title
constexpr std::uint32_t TalkMarried = 4993;

// The side strip's game goal and the treasure chest.
constexpr std::uint32_t GameGoalProgress = 5052;    // %1 the towns taken of those asked, %2 the year of the end
constexpr std::uint32_t TreasureChestLoot = 4535;   // %1 the fortune, %2 the fortune with the own share
constexpr std::uint32_t SampleStripLabels = 9870;   // 6, the sample strip's tabs, the chest's button, the shots
constexpr std::uint32_t SampleStripTooltips = 9876; // 7, the sample strip's figures: crew to load
constexpr std::uint32_t SampleCrewNeeded = 9883;    // the sample own-ship panel's label of its type's crew
constexpr std::uint32_t NoCourseThere = 9885;       // the sample world's own: a course no way by water leads to
// 12, the sample layouts' own labels: the new game's headings, the game start's note, the goods trade's heading
constexpr std::uint32_t SampleLabels = 9700;
// The top menus: the encounter toggle's tooltip.
constexpr std::uint32_t TopMenuEncounterTooltip = 4621;

// Player notifications, by the kind that shows them.
constexpr std::uint32_t NoteOk = 6402;
constexpr std::uint32_t NoteLandingQuestion = 6512; // %1 the nation's text
constexpr std::uint32_t NoteLandingNations = 6513;  // 4
constexpr std::uint32_t NoteVisitEven = 5510;       // %1 the trader's title, %2 the person, %3 its town
constexpr std::uint32_t NoteVisitOdd = 5511;        // the same
constexpr std::uint32_t NoteSuitor = 5514;          // %1 the trader's title, %2 first name, %3 family name
constexpr std::uint32_t NoteResultOne = 6562;
constexpr std::uint32_t NoteResultOneHead = 6563;
constexpr std::uint32_t NoteResultMany = 6569; // %1 the number
constexpr std::uint32_t NoteResultManyHead = 6565;
constexpr std::uint32_t NoteResultYes = 6566;
constexpr std::uint32_t NoteResultNo = 6568;
constexpr std::uint32_t NoteCaptainKind0 = 6573;
constexpr std::uint32_t NoteCaptainKind1 = 6575;
constexpr std::uint32_t NoteCaptainKind2 = 6577;
constexpr std::uint32_t NoteCaptainKindOther = 6579;
constexpr std::uint32_t NoteCaptain = 6581; // %1 the captain's kind, %2 its name
constexpr std::uint32_t NoteCaptainHead = 6571;
constexpr std::uint32_t NoteCaptainYes = 5531;
constexpr std::uint32_t NoteCaptainNo = 6240;
constexpr std::uint32_t NoteGameEndOk = 4582;
constexpr std::uint32_t NoteGameEndContinue = 4583;
constexpr std::uint32_t NoteGameEndReachedHead = 4586;
constexpr std::uint32_t NoteGameEndReached = 4581;
constexpr std::uint32_t NoteGameEndHead = 4585;
constexpr std::uint32_t NoteGameEnd = 4580;
constexpr std::uint32_t NoteGoalHead = 4584;
constexpr std::uint32_t NoteGoal = 4579;
constexpr std::uint32_t NoteSailHead = 5031;
// The reasons why a convoy cannot sail, each with %1 the text so far.
constexpr std::uint32_t NoteSailReason0 = 6508;
constexpr std::uint32_t NoteSailReason1 = 6507;
constexpr std::uint32_t NoteSailReason2 = 6503;
constexpr std::uint32_t NoteSailReason3 = 6504;
constexpr std::uint32_t NoteSailReason4 = 6510;
constexpr std::uint32_t NoteSailReason5 = 6511;
constexpr std::uint32_t NoteSailReason6 = 6509;
constexpr std::uint32_t NoteSailReason7 = 6506;
constexpr std::uint32_t NoteNewShip = 4629;
constexpr std::uint32_t NoteNewShipHead = 4630;
constexpr std::uint32_t NoteTown = 4635;
constexpr std::uint32_t NoteTownHead = 4636;
// The town entrance's answers.
constexpr std::uint32_t TownEntranceEnter = 5690;
constexpr std::uint32_t TownEntranceSailOn = 5691;
constexpr std::uint32_t TownEntranceAttack = 5692;
constexpr std::uint32_t NoteConvoy = 4631;
constexpr std::uint32_t NoteConvoyHead = 4632;
constexpr std::uint32_t NoteMutiny = 4633; // %1 and %2 numbers, %3 an amount
constexpr std::uint32_t NoteMutinyHead = 4634;
constexpr std::uint32_t NoteDesertion = 4637; // %1 a number, %2 an amount
constexpr std::uint32_t NoteDesertionHead = 4638;
constexpr std::uint32_t NotePrepareMet = 5029;
constexpr std::uint32_t NotePrepareAttacked = 9884; // the sample world's own: the other side attacks
constexpr std::uint32_t NotePrepareBattle = 4523;
// What a greeting brings back: news in the log book, no news, no answer.
constexpr std::uint32_t NoteGreetingNews = 4524;
constexpr std::uint32_t NoteGreetingNoNews = 4525;
constexpr std::uint32_t NoteGreetingUnanswered = 4526;
constexpr std::uint32_t NoteTownAttack = 5086; // %1 the player's nation
constexpr std::uint32_t NoteTownAttackHead = 5087;
constexpr std::uint32_t NoteTownAttackYes = 5097;
constexpr std::uint32_t NoteTownAttackNo = 5098;
constexpr std::uint32_t NotePlunder = 5084; // %1 the amount
constexpr std::uint32_t NotePlunderHead = 5085;
constexpr std::uint32_t NoteGoalHeadline = 4983;
constexpr std::uint32_t NoteTownTaken = 5070;      // 4 by nation, %1 the progress
constexpr std::uint32_t NoteTownTakenCount = 5074; // %1 towns taken, %2 the goal, %3 the game's end date
constexpr std::uint32_t NoteLoserEscapedHead = 4472;
constexpr std::uint32_t NoteLoserShip = 5080;
constexpr std::uint32_t NoteLoserShipHead = 5081;
constexpr std::uint32_t NoteRepairCost = 4628; // %1 the repair price
constexpr std::uint32_t NoteLoot = 4536;       // %1 and %2 amounts, %3 the share's class
constexpr std::uint32_t NoteLootHead = 4537;
constexpr std::uint32_t NoteLootClasses = 4539; // 4
constexpr std::uint32_t NoteUnready = 4626;
constexpr std::uint32_t NoteUnreadyHead = 4620;
constexpr std::uint32_t NoteHostileTownHead = 4623;
constexpr std::uint32_t NoteHostileTownLanding = 4624;   // %1 the town
constexpr std::uint32_t NoteHostileTownNoLanding = 4625; // %1 the town
constexpr std::uint32_t NoteTreasure = 4645;             // %1 the amount

// The result screen after a lost sea battle.
constexpr std::uint32_t BattleEndSunk = 4471;
constexpr std::uint32_t BattleEndReleased = 4478;
constexpr std::uint32_t BattleEndTaken = 4476;
constexpr std::uint32_t BattleEndBarrels = 4469; // %1 the count with the barrel's mark-up
constexpr std::uint32_t BattleEndMoney = 4470;   // %1 the amount

// One run of consecutive ids, and how many arguments fill each of its texts.
struct STextRun
{
    std::uint32_t first;
    std::uint32_t count;
    std::uint8_t arguments;
    const char* name;
};

inline constexpr STextRun Catalogue[] = {
    {FirstNames, 111, 0, "FirstNames"},
    {FirstNamesFrom130, 100, 0, "FirstNamesFrom130"},
    {FamilyNames, 103, 0, "FamilyNames"},
    {FamilyNamesFrom130, 100, 0, "FamilyNamesFrom130"},
    {BuccaneerNames, 50, 0, "BuccaneerNames"},
    {BuccaneerNameOther, 1, 0, "BuccaneerNameOther"},
    {UniquePirateNames, 20, 0, "UniquePirateNames"},
    {TownNames, 60, 0, "TownNames"},
    {NationNames, 4, 0, "NationNames"},
    {ShipTypeNames, 10, 0, "ShipTypeNames"},
    {ShipTypeNamesFrom10, 4, 0, "ShipTypeNamesFrom10"},
    {ShipTypeTooltips, 14, 0, "ShipTypeTooltips"},
    {RankNames, 10, 0, "RankNames"},
    {WareNames, 20, 0, "WareNames"},
    {TraderFamilyName, 1, 1, "TraderFamilyName"},
    {ConvoyCaptainLong, 4, 1, "ConvoyCaptainLong"},
    {ConvoyCaptainShort, 4, 0, "ConvoyCaptainShort"},
    {ConvoyNamedLong, 4, 1, "ConvoyNamedLong"},
    {ConvoyNamedShort, 4, 0, "ConvoyNamedShort"},
    {ConvoyPirate, 1, 0, "ConvoyPirate"},
    {ConvoyTraderLong, 4, 0, "ConvoyTraderLong"},
    {ConvoyTraderShort, 4, 0, "ConvoyTraderShort"},
    {ConvoyTransportLong, 4, 0, "ConvoyTransportLong"},
    {ConvoyTransportShort, 4, 0, "ConvoyTransportShort"},
    {ConvoyUniquePirateLong, 1, 1, "ConvoyUniquePirateLong"},
    {ConvoyUniquePirateShort, 1, 0, "ConvoyUniquePirateShort"},
    {ConvoyTreasureLong, 1, 0, "ConvoyTreasureLong"},
    {ConvoyTreasureShort, 1, 0, "ConvoyTreasureShort"},
    {ConvoyOther, 1, 2, "ConvoyOther"},
    {HouseOfPerson, 1, 2, "HouseOfPerson"},
    {HouseOfTown, 1, 1, "HouseOfTown"},
    {AdviceStart, 1, 0, "AdviceStart"},
    {AdviceShortfall, 1, 0, "AdviceShortfall"},
    {AdviceNoShortfall, 1, 0, "AdviceNoShortfall"},
    {AdviceGoalReached, 1, 0, "AdviceGoalReached"},
    {AdviceMissionEnded, 1, 0, "AdviceMissionEnded"},
    {SetupSpanienFirst, 1, 0, "SetupSpanienFirst"},
    {SetupSpanienSecond, 1, 0, "SetupSpanienSecond"},
    {SetupEnglandFirst, 1, 0, "SetupEnglandFirst"},
    {SetupEnglandSecond, 1, 0, "SetupEnglandSecond"},
    {SetupFrankreichFirst, 1, 0, "SetupFrankreichFirst"},
    {SetupFrankreichSecond, 1, 0, "SetupFrankreichSecond"},
    {SetupHollandFirst, 1, 0, "SetupHollandFirst"},
    {SetupHollandSecond, 1, 0, "SetupHollandSecond"},
    {AmountA, 1, 1, "AmountA"},
    {AmountB, 1, 1, "AmountB"},
    {NumberI, 1, 1, "NumberI"},
    {NumberA, 1, 1, "NumberA"},
    {DateNumeric, 1, 3, "DateNumeric"},
    {DateWithMonthName, 1, 3, "DateWithMonthName"},
    {MonthNamesAlt, 12, 0, "MonthNamesAlt"},
    {MonthNames, 12, 0, "MonthNames"},
    {LevelNames, 10, 0, "LevelNames"},
    {LevelNumber, 1, 1, "LevelNumber"},
    {TraderTitle, 1, 3, "TraderTitle"},
    {FittedName, 1, 2, "FittedName"},
    {MissionSucceeded, 1, 0, "MissionSucceeded"},
    {MissionFailed, 1, 0, "MissionFailed"},
    {MissionAmount, 1, 1, "MissionAmount"},
    {PlayTime, 1, 3, "PlayTime"},
    {DateWithMonthNameAlt, 1, 3, "DateWithMonthNameAlt"},
    {TimeHms, 1, 3, "TimeHms"},
    {MoneySeparator, 1, 0, "MoneySeparator"},
    {TimeHm, 1, 2, "TimeHm"},
    {GovernorTitle, 1, 1, "GovernorTitle"},
    {PirateTownHeading, 1, 1, "PirateTownHeading"},
    {PirateListTown, 1, 1, "PirateListTown"},
    {PirateListNoTown, 1, 0, "PirateListNoTown"},
    {ConvoyNoNation, 1, 0, "ConvoyNoNation"},
    {InvalidShipType, 1, 0, "InvalidShipType"},
    {ReputationLevels, 6, 0, "ReputationLevels"},
    {ReputationLevelsB, 4, 0, "ReputationLevelsB"},
    {BattleNationLine, 1, 2, "BattleNationLine"},
    {AttributeNames, 3, 0, "AttributeNames"},
    {FittedNameInitial, 1, 2, "FittedNameInitial"},
    {NoCaptainName, 1, 0, "NoCaptainName"},
    {ConvoyNoCourse, 1, 0, "ConvoyNoCourse"},
    {CostHighlighted, 1, 1, "CostHighlighted"},
    {CostPlain, 1, 1, "CostPlain"},
    {ShipyardInGoodRepair, 1, 0, "ShipyardInGoodRepair"},
    {TownGeneralInfo, 1, 4, "TownGeneralInfo"},
    {TownGeneralInfoShort, 1, 3, "TownGeneralInfoShort"},
    {TownSizeClasses, 5, 0, "TownSizeClasses"},
    {PirateTownGeneralInfo, 1, 2, "PirateTownGeneralInfo"},
    {BattleSignTooltipEmpty, 1, 0, "BattleSignTooltipEmpty"},
    {BattleSignTooltip, 1, 1, "BattleSignTooltip"},
    {PersonName, 1, 1, "PersonName"},
    {TwoNames, 1, 2, "TwoNames"},
    {TownGateGreeting, 1, 2, "TownGateGreeting"},
    {TownGateGreetingNo, 1, 0, "TownGateGreetingNo"},
    {TownGateGreetingYes, 1, 0, "TownGateGreetingYes"},
    {TownViewWife, 1, 0, "TownViewWife"},
    {TownViewMarket, 1, 0, "TownViewMarket"},
    {TownViewShipyard, 1, 0, "TownViewShipyard"},
    {TownViewTreasureBox, 1, 0, "TownViewTreasureBox"},
    {TownViewGovernor, 1, 0, "TownViewGovernor"},
    {TownViewTavern, 1, 0, "TownViewTavern"},
    {TownViewMissionTrader, 1, 0, "TownViewMissionTrader"},
    {TownViewWantedPosters, 1, 0, "TownViewWantedPosters"},
    {TownViewLeave, 1, 0, "TownViewLeave"},
    {TownViewTownGate, 1, 0, "TownViewTownGate"},
    {TownGateNation, 1, 1, "TownGateNation"},
    {TownGateStates, 4, 1, "TownGateStates"},
    {ControllerName, 1, 1, "ControllerName"},
    {ControllerPlain, 1, 0, "ControllerPlain"},
    {TownInfoPopulation, 1, 1, "TownInfoPopulation"},
    {ConvoyListB, 1, 1, "ConvoyListB"},
    {PirateCount, 1, 1, "PirateCount"},
    {PirateCountNone, 1, 0, "PirateCountNone"},
    {Sailors, 1, 1, "Sailors"},
    {Cannons, 1, 1, "Cannons"},
    {InfoNumber, 1, 1, "InfoNumber"},
    {InfoNoNumber, 1, 0, "InfoNoNumber"},
    {InfoPlainA, 1, 0, "InfoPlainA"},
    {InfoPlainB, 1, 0, "InfoPlainB"},
    {InfoCount, 1, 1, "InfoCount"},
    {PersonNumberA, 1, 1, "PersonNumberA"},
    {PersonNumberB, 1, 1, "PersonNumberB"},
    {PersonNumberC, 1, 1, "PersonNumberC"},
    {DiceBarred, 3, 0, "DiceBarred"},
    {DiceWins, 5, 1, "DiceWins"},
    {DiceNotes, 5, 0, "DiceNotes"},
    {DiceLoss, 1, 1, "DiceLoss"},
    {DiceNoteA, 1, 0, "DiceNoteA"},
    {DiceNoteB, 1, 0, "DiceNoteB"},
    {PopulationYears, 1, 1, "PopulationYears"},
    {PopulationMonths, 1, 0, "PopulationMonths"},
    {TransferPlain, 1, 0, "TransferPlain"},
    {TradeMoney, 1, 1, "TradeMoney"},
    {TradeLoad, 1, 2, "TradeLoad"},
    {TradeSailorsOffered, 1, 1, "TradeSailorsOffered"},
    {TradeMoveCaptions, 2, 0, "TradeMoveCaptions"},
    {TradeArrowTooltips, 2, 0, "TradeArrowTooltips"},
    {TradeCargoTooltips, 5, 0, "TradeCargoTooltips"},
    {PirateListRewardHeading, 1, 0, "PirateListRewardHeading"},
    {PirateListStates, 5, 0, "PirateListStates"},
    {ChoiceNothingToOffer, 1, 0, "ChoiceNothingToOffer"},
    {ShipyardRefuses, 1, 0, "ShipyardRefuses"},
    {BattleStartFlag, 2, 0, "BattleStartFlag"},
    {WareTooltips, 18, 0, "WareTooltips"},
    {EventTooltips, 6, 0, "EventTooltips"},
    {SettlersNeeded, 1, 0, "SettlersNeeded"},
    {SettlersAvailable, 1, 0, "SettlersAvailable"},
    {WareTooltip18, 1, 0, "WareTooltip18"},
    {ShipListOptional, 1, 0, "ShipListOptional"},
    {ShipListRequired, 1, 0, "ShipListRequired"},
    {MessageKind10, 1, 2, "MessageKind10"},
    {MessageKind6, 1, 1, "MessageKind6"},
    {MessageKind7, 1, 2, "MessageKind7"},
    {MessageKind8, 1, 1, "MessageKind8"},
    {MessageKind15, 1, 1, "MessageKind15"},
    {MessageKind18, 1, 1, "MessageKind18"},
    {MessageKind4, 1, 1, "MessageKind4"},
    {MessageKind3, 1, 0, "MessageKind3"},
    {MessageKind2, 1, 0, "MessageKind2"},
    {MessageKind21Rank8, 1, 0, "MessageKind21Rank8"},
    {MessageKind21, 1, 1, "MessageKind21"},
    {MessageKind21Rank9, 1, 0, "MessageKind21Rank9"},
    {MessageKind21Rank7, 1, 0, "MessageKind21Rank7"},
    {MessageKind21Rank6, 1, 0, "MessageKind21Rank6"},
    {MessageKind21Rank5, 1, 0, "MessageKind21Rank5"},
    {MessageKind9, 1, 1, "MessageKind9"},
    {MessageKind11, 1, 1, "MessageKind11"},
    {MessageKind5, 1, 1, "MessageKind5"},
    {MessageKind0, 1, 1, "MessageKind0"},
    {MessageKind18Known, 1, 1, "MessageKind18Known"},
    {MessageKind14, 1, 1, "MessageKind14"},
    {MessageKind12, 1, 2, "MessageKind12"},
    {MessageKind7Reasons, 4, 0, "MessageKind7Reasons"},
    {MessageKind24, 1, 0, "MessageKind24"},
    {PlayerInfo, 1, 2, "PlayerInfo"},
    {GameSpeeds, 3, 0, "GameSpeeds"},
    {StateMismatch, 1, 0, "StateMismatch"},
    {LogSenderWorld, 1, 0, "LogSenderWorld"},
    {LogNewCaptainHead, 1, 0, "LogNewCaptainHead"},
    {LogNewCaptain, 1, 2, "LogNewCaptain"},
    {LogArrivalHead, 1, 0, "LogArrivalHead"},
    {LogArrivalAtSea, 1, 0, "LogArrivalAtSea"},
    {LogArrivalInTown, 1, 1, "LogArrivalInTown"},
    {LogArrivalColony, 1, 1, "LogArrivalColony"},
    {LogArrivalTown, 1, 1, "LogArrivalTown"},
    {LogTaxHead, 1, 0, "LogTaxHead"},
    {LogTax, 1, 3, "LogTax"},
    {LogLoanHead, 1, 0, "LogLoanHead"},
    {LogLoan, 1, 4, "LogLoan"},
    {LogGreetingHead, 1, 0, "LogGreetingHead"},
    {LogGreeting, 1, 1, "LogGreeting"},
    {LogShipHead, 1, 1, "LogShipHead"},
    {LogShipNoCaptain, 1, 0, "LogShipNoCaptain"},
    {LogShipCaptain, 1, 3, "LogShipCaptain"},
    {LogStorm, 1, 0, "LogStorm"},
    {LogEventHead, 1, 0, "LogEventHead"},
    {LogEvents, 9, 0, "LogEvents"},
    {LogWeddingHead, 1, 0, "LogWeddingHead"},
    {LogWedding, 1, 4, "LogWedding"},
    {LogMutiny, 1, 0, "LogMutiny"},
    {LogDesertion, 1, 0, "LogDesertion"},
    {LogPromotionHead, 1, 0, "LogPromotionHead"},
    {LogPromotion, 1, 6, "LogPromotion"},
    {LogPromotionOther, 1, 7, "LogPromotionOther"},
    {LogShareHead, 1, 0, "LogShareHead"},
    {LogShare, 1, 2, "LogShare"},
    {LogPirateHead, 1, 0, "LogPirateHead"},
    {LogPirateIntro, 1, 0, "LogPirateIntro"},
    {LogPirateKinds, 4, 1, "LogPirateKinds"},
    {LogHuntHead, 1, 0, "LogHuntHead"},
    {LogHunt, 1, 2, "LogHunt"},
    {LogRouteHead, 1, 0, "LogRouteHead"},
    {LogRoutes, 2, 0, "LogRoutes"},
    {LogRoutes + 2, 4, 1, "LogRoutes"},
    {LogGovernorHead, 1, 0, "LogGovernorHead"},
    {LogGovernor, 1, 5, "LogGovernor"},
    {LogInterestHead, 1, 0, "LogInterestHead"},
    {LogInterest, 1, 1, "LogInterest"},
    {NewsTownA, 5, 1, "NewsTownA"},
    {NewsTownB, 4, 1, "NewsTownB"},
    {NewsTownC, 1, 1, "NewsTownC"},
    {NewsPromotion, 4, 4, "NewsPromotion"},
    {NewsPeace, 1, 2, "NewsPeace"},
    {NewsWar, 1, 2, "NewsWar"},
    {NewsRank, 1, 3, "NewsRank"},
    {NewsUniquePirate, 1, 4, "NewsUniquePirate"},
    {NewsUniquePirates, 4, 1, "NewsUniquePirates"},
    {NewsWant, 4, 1, "NewsWant"},
    {NewsTownNation, 4, 2, "NewsTownNation"},
    {NewsTownFallen, 1, 1, "NewsTownFallen"},
    {NewsTownHeld, 1, 1, "NewsTownHeld"},
    {NewsTownD, 4, 1, "NewsTownD"},
    {NewsTownE, 4, 1, "NewsTownE"},
    {NewsPirateTown, 1, 2, "NewsPirateTown"},
    {NewsTownF, 1, 1, "NewsTownF"},
    {NewsWorldHead, 1, 0, "NewsWorldHead"},
    {NewsRaid, 4, 1, "NewsRaid"},
    {NewsRaidEnd, 1, 0, "NewsRaidEnd"},
    {NewsWorld, 4, 0, "NewsWorld"},
    {LogPrize, 1, 4, "LogPrize"},
    {LogPrizePaid, 1, 0, "LogPrizePaid"},
    {LogPrizeOpen, 1, 0, "LogPrizeOpen"},
    {LogOrderReport, 1, 4, "LogOrderReport"},
    {MenuBack, 1, 0, "MenuBack"},
    {MenuContinue, 1, 0, "MenuContinue"},
    {ScenarioNames, 4, 0, "ScenarioNames"},
    {ScenarioGoals, 4, 2, "ScenarioGoals"},
    {ScenarioDescriptions, 4, 1, "ScenarioDescriptions"},
    {NationParagraphs, 16, 0, "NationParagraphs"},
    {AttributeDescriptions + 1, 2, 0, "AttributeDescriptions"},
    {RefusedNameCharacters, 1, 0, "RefusedNameCharacters"},
    {VersionLabel, 1, 0, "VersionLabel"},
    {GameStartErrorTitle, 1, 0, "GameStartErrorTitle"},
    {GameStartErrors, 3, 0, "GameStartErrors"},
    {TitleMenuButtons, 6, 0, "TitleMenuButtons"},
    {CreditsLogoText, 1, 0, "CreditsLogoText"},
    {CreditLines, 12, 0, "CreditLines"},
    {GameEndLabels, 6, 0, "GameEndLabels"},
    {HallOfFameHeadings, 4, 0, "HallOfFameHeadings"},
    {OptionLabels, 18, 0, "OptionLabels"},
    {SampleTradeLabels, 13, 0, "SampleTradeLabels"},
    {SampleSeaLabels, 4, 0, "SampleSeaLabels"},
    {SampleShipyardLabels, 7, 0, "SampleShipyardLabels"},
    {SampleCaptions, 10, 0, "SampleCaptions"},
    {SamplePauseText, 1, 0, "SamplePauseText"},
    {SampleHelpLines, 11, 0, "SampleHelpLines"},
    {SampleTownLabels, 3, 0, "SampleTownLabels"},
    {GameEndGoalReached, 1, 0, "GameEndGoalReached"},
    {GameEndGoalMissed, 1, 0, "GameEndGoalMissed"},
    {HallOfFameCaption, 1, 0, "HallOfFameCaption"},
    {MainMenuCaption, 1, 0, "MainMenuCaption"},
    {DisplayModes, 2, 0, "DisplayModes"},
    {OptionOff, 1, 0, "OptionOff"},
    {OptionOn, 1, 0, "OptionOn"},
    {LeaveGameTitle, 1, 0, "LeaveGameTitle"},
    {LeaveGameQuestion, 1, 0, "LeaveGameQuestion"},
    {NoteOk, 1, 0, "NoteOk"},
    {NoteLandingQuestion, 1, 1, "NoteLandingQuestion"},
    {NoteLandingNations, 4, 0, "NoteLandingNations"},
    {NoteVisitEven, 1, 3, "NoteVisitEven"},
    {NoteVisitOdd, 1, 3, "NoteVisitOdd"},
    {NoteSuitor, 1, 3, "NoteSuitor"},
    {NoteResultOne, 1, 0, "NoteResultOne"},
    {NoteResultOneHead, 1, 0, "NoteResultOneHead"},
    {NoteResultMany, 1, 1, "NoteResultMany"},
    {NoteResultManyHead, 1, 0, "NoteResultManyHead"},
    {NoteResultYes, 1, 0, "NoteResultYes"},
    {NoteResultNo, 1, 0, "NoteResultNo"},
    {NoteCaptainKind0, 1, 0, "NoteCaptainKind0"},
    {NoteCaptainKind1, 1, 0, "NoteCaptainKind1"},
    {NoteCaptainKind2, 1, 0, "NoteCaptainKind2"},
    {NoteCaptainKindOther, 1, 0, "NoteCaptainKindOther"},
    {NoteCaptain, 1, 2, "NoteCaptain"},
    {NoteCaptainHead, 1, 0, "NoteCaptainHead"},
    {NoteCaptainYes, 1, 0, "NoteCaptainYes"},
    {NoteCaptainNo, 1, 0, "NoteCaptainNo"},
    {NoteGameEndOk, 1, 0, "NoteGameEndOk"},
    {NoteGameEndContinue, 1, 0, "NoteGameEndContinue"},
    {NoteGameEndReachedHead, 1, 0, "NoteGameEndReachedHead"},
    {NoteGameEndReached, 1, 0, "NoteGameEndReached"},
    {NoteGameEndHead, 1, 0, "NoteGameEndHead"},
    {NoteGameEnd, 1, 0, "NoteGameEnd"},
    {NoteGoalHead, 1, 0, "NoteGoalHead"},
    {NoteGoal, 1, 0, "NoteGoal"},
    {NoteSailHead, 1, 0, "NoteSailHead"},
    {NoteSailReason0, 1, 1, "NoteSailReason0"},
    {NoteSailReason1, 1, 1, "NoteSailReason1"},
    {NoteSailReason2, 1, 1, "NoteSailReason2"},
    {NoteSailReason3, 1, 1, "NoteSailReason3"},
    {NoteSailReason4, 1, 1, "NoteSailReason4"},
    {NoteSailReason5, 1, 1, "NoteSailReason5"},
    {NoteSailReason6, 1, 1, "NoteSailReason6"},
    {NoteSailReason7, 1, 1, "NoteSailReason7"},
    {NoteNewShip, 1, 0, "NoteNewShip"},
    {NoteNewShipHead, 1, 0, "NoteNewShipHead"},
    {NoteTown, 1, 0, "NoteTown"},
    {NoteTownHead, 1, 0, "NoteTownHead"},
    {TownEntranceEnter, 3, 0, "TownEntranceAnswers"},
    {NoteConvoy, 1, 0, "NoteConvoy"},
    {NoteConvoyHead, 1, 0, "NoteConvoyHead"},
    {NoteMutiny, 1, 3, "NoteMutiny"},
    {NoteMutinyHead, 1, 0, "NoteMutinyHead"},
    {NoteDesertion, 1, 2, "NoteDesertion"},
    {NoteDesertionHead, 1, 0, "NoteDesertionHead"},
    {NotePrepareMet, 1, 0, "NotePrepareMet"},
    {NotePrepareAttacked, 1, 0, "NotePrepareAttacked"},
    {NotePrepareBattle, 1, 0, "NotePrepareBattle"},
    {NoteGreetingNews, 1, 0, "NoteGreetingNews"},
    {NoteGreetingNoNews, 1, 0, "NoteGreetingNoNews"},
    {NoteGreetingUnanswered, 1, 0, "NoteGreetingUnanswered"},
    {NoteTownAttack, 1, 1, "NoteTownAttack"},
    {NoteTownAttackHead, 1, 0, "NoteTownAttackHead"},
    {NoteTownAttackYes, 1, 0, "NoteTownAttackYes"},
    {NoteTownAttackNo, 1, 0, "NoteTownAttackNo"},
    {NotePlunder, 1, 1, "NotePlunder"},
    {NotePlunderHead, 1, 0, "NotePlunderHead"},
    {NoteGoalHeadline, 1, 0, "NoteGoalHeadline"},
    {NoteTownTaken, 4, 1, "NoteTownTaken"},
    {NoteTownTakenCount, 1, 3, "NoteTownTakenCount"},
    {NoteLoserEscapedHead, 1, 0, "NoteLoserEscapedHead"},
    {NoteLoserShip, 1, 0, "NoteLoserShip"},
    {NoteLoserShipHead, 1, 0, "NoteLoserShipHead"},
    {NoteRepairCost, 1, 1, "NoteRepairCost"},
    {NoteLoot, 1, 3, "NoteLoot"},
    {NoteLootHead, 1, 0, "NoteLootHead"},
    {NoteLootClasses, 4, 0, "NoteLootClasses"},
    {NoteUnready, 1, 0, "NoteUnready"},
    {NoteUnreadyHead, 1, 0, "NoteUnreadyHead"},
    {NoteHostileTownHead, 1, 0, "NoteHostileTownHead"},
    {NoteHostileTownLanding, 1, 1, "NoteHostileTownLanding"},
    {NoteHostileTownNoLanding, 1, 1, "NoteHostileTownNoLanding"},
    {NoteTreasure, 1, 1, "NoteTreasure"},
    {BattleEndSunk, 1, 0, "BattleEndSunk"},
    {BattleEndReleased, 1, 0, "BattleEndReleased"},
    {BattleEndTaken, 1, 0, "BattleEndTaken"},
    {BattleEndBarrels, 1, 1, "BattleEndBarrels"},
    {BattleEndMoney, 1, 1, "BattleEndMoney"},
    {PlayTimeHoursMinutes, 1, 2, "PlayTimeHoursMinutes"},
    {SaveGoal, 1, 2, "SaveGoal"},
    {LoadMenuTexts, 17, 0, "LoadMenuTexts"},
    {LoadMenuLabels, 6, 0, "LoadMenuLabels"},
    {CentreLeaveTooltip, 1, 0, "CentreLeaveTooltip"},
    {TavernDiceButton, 1, 0, "TavernDiceButton"},
    {CentreCargoTrade, 1, 0, "CentreCargoTrade"},
    {CentreGoodsTrade, 1, 0, "CentreGoodsTrade"},
    {CentrePirateList, 1, 0, "CentrePirateList"},
    {CentreWife, 1, 0, "CentreWife"},
    {CentreShipRepair, 1, 0, "CentreShipRepair"},
    {CentreShipSale, 1, 0, "CentreShipSale"},
    {CentreTransferShips, 1, 0, "CentreTransferShips"},
    {CentreTransferGoods, 1, 0, "CentreTransferGoods"},
    {CentreTransferCargo, 1, 0, "CentreTransferCargo"},
    {CentreTreasureBox, 1, 0, "CentreTreasureBox"},
    {CentreGovernor, 1, 0, "CentreGovernor"},
    {TradeLeastCrew, 1, 1, "TradeLeastCrew"},
    {TradeCannonRoom, 1, 0, "TradeCannonRoom"},
    {LogbookOrders, 1, 0, "LogbookOrders"},
    {LogbookNews, 1, 0, "LogbookNews"},
    {LogbookPersonal, 1, 0, "LogbookPersonal"},
    {LogbookWealth, 1, 0, "LogbookWealth"},
    {LogbookOverview, 1, 0, "LogbookOverview"},
    {LogbookPopulation, 1, 0, "LogbookPopulation"},
    {LogbookUnreadOrders, 1, 0, "LogbookUnreadOrders"},
    {LogbookChronicle, 1, 0, "LogbookChronicle"},
    {ConsolePaused, 1, 0, "ConsolePaused"},
    {MoraleTooltip, 1, 1, "MoraleTooltip"},
    {MoraleHigh, 1, 0, "MoraleHigh"},
    {MoraleFair, 1, 0, "MoraleFair"},
    {MoraleLow, 1, 0, "MoraleLow"},
    {DaughterTitle, 1, 1, "DaughterTitle"},
    {AnswerGoOn, 1, 0, "AnswerGoOn"},
    {AnswerAccept, 1, 0, "AnswerAccept"},
    {AnswerDecline, 1, 0, "AnswerDecline"},
    {AnswerPay, 1, 1, "AnswerPay"},
    {TalkCelebrationTaken, 1, 2, "TalkCelebrationTaken"},
    {TalkBounty, 1, 3, "TalkBounty"},
    {TalkRansom, 1, 2, "TalkRansom"},
    {TalkStandingOffer, 1, 3, "TalkStandingOffer"},
    {TalkStandingTooDear, 1, 3, "TalkStandingTooDear"},
    {TalkStandingBought, 1, 0, "TalkStandingBought"},
    {TalkLetterOffer, 1, 5, "TalkLetterOffer"},
    {TalkLetterOfferLast, 1, 3, "TalkLetterOfferLast"},
    {TalkLetterBought, 4, 1, "TalkLetterBought"},
    {TalkLetterBoughtEnd, 1, 2, "TalkLetterBoughtEnd"},
    {TalkLetterLost, 1, 0, "TalkLetterLost"},
    {TalkCelebrationOffer, 1, 4, "TalkCelebrationOffer"},
    {TalkGlobalMissionLead, 1, 0, "TalkGlobalMissionLead"},
    {TalkNextMissionLead, 1, 0, "TalkNextMissionLead"},
    {TalkMissionLead, 1, 0, "TalkMissionLead"},
    {TalkDealOver, 1, 0, "TalkDealOver"},
    {TalkCelebrationDeal, 1, 0, "TalkCelebrationDeal"},
    {TalkDealGives, 1, 1, "TalkDealGives"},
    {TalkDealAsks, 1, 1, "TalkDealAsks"},
    {TalkPromotion, 1, 0, "TalkPromotion"},
    {TalkPromotionMissing, 1, 0, "TalkPromotionMissing"},
    {TalkGovernorDoneLow, 1, 0, "TalkGovernorDoneLow"},
    {TalkGovernorDoneLevel2, 1, 0, "TalkGovernorDoneLevel2"},
    {TalkGovernorDoneLevel3, 1, 0, "TalkGovernorDoneLevel3"},
    {TalkGovernorNothingLow, 1, 0, "TalkGovernorNothingLow"},
    {TalkGovernorNothingLevel2, 1, 0, "TalkGovernorNothingLevel2"},
    {TalkGovernorNothingLevel3, 1, 0, "TalkGovernorNothingLevel3"},
    {TalkDaughterDone, 1, 0, "TalkDaughterDone"},
    {TalkDaughterNothing, 1, 0, "TalkDaughterNothing"},
    {TalkPirateSeen, 1, 2, "TalkPirateSeen"},
    {TalkStarvation, 1, 1, "TalkStarvation"},
    {TalkSettlers, 1, 1, "TalkSettlers"},
    {TalkRecession, 1, 1, "TalkRecession"},
    {TalkWifeGreeting, 4, 1, "TalkWifeGreeting"},
    {TalkGovernorGreeting, 3, 1, "TalkGovernorGreeting"},
    {TalkGovernorGreetingAgain, 1, 1, "TalkGovernorGreetingAgain"},
    {TalkGovernorGreetingKnown, 1, 1, "TalkGovernorGreetingKnown"},
    {TalkGovernorGreetingFirst, 1, 1, "TalkGovernorGreetingFirst"},
    {TalkProposal, 10, 1, "TalkProposal"},
    {TalkMarried, 1, 0, "TalkMarried"},
    {GameGoalProgress, 1, 2, "GameGoalProgress"},
    {TreasureChestLoot, 1, 2, "TreasureChestLoot"},
    {SampleStripLabels, 6, 0, "SampleStripLabels"},
    {SampleStripTooltips, 7, 0, "SampleStripTooltips"},
    {SampleCrewNeeded, 1, 0, "SampleCrewNeeded"},
    {NoCourseThere, 1, 0, "NoCourseThere"},
    {SampleLabels, 12, 0, "SampleLabels"},
    {LogbookNoMaps, 1, 0, "LogbookNoMaps"},
    {LogbookWife, 1, 2, "LogbookWife"},
    {LogbookUnnamedWife, 1, 0, "LogbookUnnamedWife"},
    {LogbookWares, 1, 0, "LogbookWares"},
    {LogbookReputations, 10, 0, "LogbookReputations"},
    {LogbookUnknownTown, 1, 0, "LogbookUnknownTown"},
    {LogbookNations, 4, 0, "LogbookNations"},
    {LogbookNothingUnread, 1, 0, "LogbookNothingUnread"},
    {LogbookNothingRead, 1, 0, "LogbookNothingRead"},
    {LogbookTreasurePlace, 1, 1, "LogbookTreasurePlace"},
    {SampleLogbookLabels, 27, 0, "SampleLogbookLabels"},
    {TopMenuEncounterTooltip, 1, 0, "TopMenuEncounterTooltip"},
};
} // namespace NTextIds
