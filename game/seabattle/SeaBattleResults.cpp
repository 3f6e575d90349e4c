#include "SeaBattle.h"
#include "NotBuiltYet.h"

void SeaBattle::Restart()
{
    throw CNotBuiltYet("SeaBattle::Restart");
}

void SeaBattle::Conclude()
{
    throw CNotBuiltYet("SeaBattle::Conclude");
}

void SeaBattle::Dissolve(bool /*resume*/)
{
    throw CNotBuiltYet("SeaBattle::Dissolve");
}

void SeaBattle::ApplyResultChoice(std::uint8_t)
{
    throw CNotBuiltYet("SeaBattle::ApplyResultChoice");
}

void SeaBattle::AnswerCapture(std::uint8_t)
{
    throw CNotBuiltYet("SeaBattle::AnswerCapture");
}

void SeaBattle::ChooseCapture(bool)
{
    throw CNotBuiltYet("SeaBattle::ChooseCapture");
}

void SeaBattle::EnterRaiding(bool)
{
    throw CNotBuiltYet("SeaBattle::EnterRaiding");
}

void SeaBattle::PlunderTown()
{
    throw CNotBuiltYet("SeaBattle::PlunderTown");
}

void SeaBattle::TakeOverTown()
{
    throw CNotBuiltYet("SeaBattle::TakeOverTown");
}

void SeaBattle::OrderAfterBattle(std::uint8_t)
{
    throw CNotBuiltYet("SeaBattle::OrderAfterBattle");
}
