/*
 * Holds the command handlers for a member's bills and card operations, and installActions binds
 * each command to them on the main window. A handler reads the current member from the data
 * module's Qry_Card. It refuses with a prompt when the member, the card state or the card kind
 * rules the command out, and otherwise opens a modal dialog. installActions also registers what
 * the stored-value password dialog opens for purposes 1 and 2, and makes that dialog the gate for
 * editing a stored-value member.
 */
#include "TransactionActions.h"

#include "U_AddCardCash.h"
#include "U_CardPass.h"
#include "U_CashPercent.h"
#include "U_CountTime.h"
#include "U_GS.h"
#include "U_HuanCard.h"
#include "U_Past.h"
#include "U_Statistic.h"
#include "U_StoreCard.h"
#include "U_XF.h"
#include "app/Actions.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "members/MemberActions.h"
#include "members/U_Card.h"
#include "ops/Bills.h"
#include "ops/CardMoney.h"
#include "ops/MemberRules.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace transactions {

namespace {

// The current member, when there is one.
DataSet *currentMember()
{
    // Null when the data module is absent, or when the member query is closed, empty or has no
    // current row.
    TFrm_Data *dm = Frm_Data();
    if (!dm || !dm->Qry_Card->isOpen() || dm->Qry_Card->rowCount() == 0 || dm->Qry_Card->currentRow() < 0)
        return nullptr;
    return dm->Qry_Card;
}

// A lost card refuses the command with its message.
bool refusedAsLost(QWidget *parent, DataSet *card, const QString &message)
{
    // A null card counts as not lost, so callers still check for a member; where this check runs
    // first (deleting a bill, transfer), a missing member gets the later prompt.
    if (!card || card->text(u"state"_s) != members::StateLost)
        return false;
    Prompt::plain(parent, message);
    return true;
}

bool hasBill()
{
    // Reached only after currentMember found a card, so the data module exists here.
    DataSet *bills = Frm_Data()->Qry_CardCash;
    return bills->isOpen() && bills->rowCount() > 0 && bills->currentRow() >= 0;
}

// Whether the current member is the one whose card was swiped into the member
// list. The swipe box clears itself right after a reader has typed into it, so
// the member list remembers the swipe instead.
bool currentMemberWasSwiped(DataSet *card)
{
    // A swipedMember() below 0 means nothing was swiped; otherwise it must equal the current
    // member's UserID, so swiping one card and selecting another member does not count.
    const TFrm_Card *list = FindChildForm<TFrm_Card>();
    return card && list && list->swipedMember() >= 0 && list->swipedMember() == card->value(u"UserID"_s).toLongLong();
}

// A new bill for a card of this kind takes the kind's own right.
bool mayBillCardKind(QWidget *parent, DataSet *card)
{
    // Any kind other than stored-value, upgrade or count falls back to the discount-card right.
    const QString kind = card->text(u"NewCard"_s);
    const Right right = kind == members::KindStored    ? Right::StoredValueCardBill
                        : kind == members::KindUpgrade ? Right::UpgradeCardBill
                        : kind == members::KindCount   ? Right::CountCardBill
                                                       : Right::DiscountCardBill;
    return permission::check(parent, right);
}

void onCommand(QWidget *mainWindow, CommandName name, std::function<void()> fn)
{
    Actions::onTrigger(name, mainWindow, std::move(fn));
}

} // namespace

void OpenNewBill(QWidget *parent)
{
    TFrm_AddCardCash dlg(parent);
    dlg.IsNewBill = true;
    dlg.exec();
}

void AddCashExecute(QWidget *parent)
{
    DataSet *card = currentMember();
    // The swipe check comes before the member check, so an operator without the bill-without-card
    // right is asked to swipe even when no member is selected.
    if (!Session::instance().right(Right::BillWithoutCard) && !currentMemberWasSwiped(card)) {
        Prompt::plain(parent, u"请刷会员卡"_s);
        return;
    }
    if (!card) {
        Prompt::plain(parent, u"对不起，你的操作有误，请先选择一个会员！"_s);
        return;
    }
    if (refusedAsLost(parent, card, u"会员卡不可用，不能新增消费！"_s) || !mayBillCardKind(parent, card))
        return;
    const QString kind = card->text(u"NewCard"_s);
    // Discount cards open a new bill directly, stored-value and upgrade cards go through the
    // password dialog, and count cards open the count dialog; any other kind opens nothing.
    if (kind == members::KindDiscount)
        OpenNewBill(parent);
    else if (kind == members::KindStored || kind == members::KindUpgrade)
        CardPassExecute(parent);
    else if (kind == members::KindCount) {
        TFrm_CountTime dlg(parent);
        dlg.exec();
    }
}

void EditCashExecute(QWidget *parent)
{
    DataSet *card = currentMember();
    if (!card || !hasBill()) {
        Prompt::plain(parent, u"没有要编辑的消费记录！"_s);
        return;
    }
    if (refusedAsLost(parent, card, u"会员卡不可用，不能编辑消费！"_s))
        return;
    if (card->text(u"NewCard"_s) == members::KindCount) {
        Prompt::plain(parent, u"计次卡不能编辑消费！"_s);
        return;
    }
    TFrm_AddCardCash dlg(parent);
    dlg.IsNewBill = false;
    dlg.exec();
}

void DelCashExecute(QWidget *parent)
{
    DataSet *card = currentMember();
    if (refusedAsLost(parent, card, u"会员卡不可用，不能删除消费！"_s))
        return;
    if (!card || !hasBill()) {
        Prompt::plain(parent, u"没有删除的记录！"_s);
        return;
    }
    if (card->text(u"NewCard"_s) == members::KindCount) {
        Prompt::plain(parent, u"计次卡不能删除消费！"_s);
        return;
    }
    TFrm_Data *dm = Frm_Data();
    // The bill the list shows, by its key: a list out of date never deletes another bill.
    const ops::BillRef bill{dm->Qry_CardCash->value(u"CashID"_s).toLongLong(), dm->Qry_CardCash->text(u"BillCode"_s)};
    // The confirmation defaults to No and names the bill code.
    if (!Prompt::yesNoDefaultNo(parent, u"提示"_s,
                                u"确定要删除这条消费记录吗！\n消费单 %1 和它的商品明细将被删除，不能恢复。"_s.arg(bill.billCode)))
        return;
    if (const OpResult r = ops::DeleteBill(dm->ADOConnection1, bill, Session::instance().CurrentOperator); !r)
        Prompt::warning(parent, u"提示"_s, u"删除数据失败！"_s + r.error);
    // The member query is refreshed whether the delete succeeded or failed.
    dm->Qry_Card->refresh();
}

void CardPassExecute(QWidget *parent)
{
    // Without a member the password dialog still opens; with one, the card kind's billing right is
    // checked first.
    if (DataSet *card = currentMember(); card && !mayBillCardKind(parent, card))
        return;
    TFrm_CardPass dlg(parent);
    dlg.ForConsumption = 1;
    dlg.exec();
}

void LossExecute(QWidget *parent, int lossMode)
{
    if (!currentMember()) {
        Prompt::plain(parent, u"对不起，你的操作有误，请先选择一个会员！"_s);
        return;
    }
    TFrm_GS dlg(parent);
    // Passed on unchanged: installActions gives 1 for Card_GS and 2 for Card_CancalGS.
    dlg.LossMode = lossMode;
    dlg.exec();
}

void HuanCardExecute(QWidget *parent)
{
    DataSet *card = currentMember();
    if (!card) {
        Prompt::plain(parent, u"请选择一个要换卡的会员！"_s);
        return;
    }
    if (refusedAsLost(parent, card, u"会员卡不可用，不能运行换卡操作！"_s))
        return;
    TFrm_HuanCard dlg(parent);
    dlg.exec();
}

void Card_XFExecute(QWidget *parent)
{
    DataSet *card = currentMember();
    if (!card) {
        Prompt::plain(parent, u"请选择一个要求续费的会员！"_s);
        return;
    }
    if (refusedAsLost(parent, card, ops::RenewalLostCard))
        return;
    if (card->text(u"NewCard"_s) == members::KindDiscount) {
        Prompt::plain(parent, ops::RenewalDiscountCard);
        return;
    }
    TFrm_XF dlg(parent);
    dlg.exec();
}

void CardPastExecute(QWidget *parent)
{
    DataSet *card = currentMember();
    if (refusedAsLost(parent, card, u"会员卡不可用，不能运行转帐操作！"_s))
        return;
    if (!card) {
        Prompt::plain(parent, u"请选择一个要转帐的会员！"_s);
        return;
    }
    const QString kind = card->text(u"NewCard"_s);
    const Money balance = card->money(u"Money"_s);
    // The first match wins: a count card with a zero balance gets the count-card message, and a
    // stored-value card below zero gets the overdue one.
    const QString refusal = kind == members::KindDiscount ? u"折扣卡不能转帐！"_s
                            : kind == members::KindCount  ? u"计次卡不能转帐！"_s
                            : balance.isZero()            ? u"卡内金额为0，不能转账!"_s
                            : balance.isNegative()        ? u"尊敬的客户，您已经欠费，请续费后，再转账!"_s
                                                          : QString();
    if (!refusal.isEmpty()) {
        Prompt::plain(parent, refusal);
        return;
    }
    TFrm_StoreCard dlg(parent);
    // Purpose 2 leads to the TFrm_Past dialog that installActions registers with setOpener(2,
    // ...).
    dlg.PasswordPurpose = 2;
    dlg.exec();
}

namespace {

void showRatios(QWidget *mainWindow)
{
    TFrm_CashPercent dlg(mainWindow);
    dlg.exec();
}

// The ratio commands work on the open ratio dialog; without one they open it.
void onRatioCommand(QWidget *mainWindow, CommandName name, void (TFrm_CashPercent::*handler)())
{
    // When the ratio dialog is open, the handler runs on it. Otherwise the dialog opens only if
    // M_CashPercent is permitted, and the handler itself is not run.
    onCommand(mainWindow, name, [mainWindow, handler] {
        if (TFrm_CashPercent *w = TFrm_CashPercent::instance())
            (w->*handler)();
        else if (Actions::permitted(Cmd::M_CashPercent))
            showRatios(mainWindow);
    });
}

} // namespace

// Each lambda captures mainWindow as the parent of the dialog it opens; the five ratio commands go
// through onRatioCommand.
void installActions(QWidget *mainWindow)
{
    onCommand(mainWindow, Cmd::AddCash, [mainWindow] { AddCashExecute(mainWindow); });
    onCommand(mainWindow, Cmd::EditCash, [mainWindow] { EditCashExecute(mainWindow); });
    onCommand(mainWindow, Cmd::DelCash, [mainWindow] { DelCashExecute(mainWindow); });
    onCommand(mainWindow, Cmd::CardPass, [mainWindow] { CardPassExecute(mainWindow); });
    onCommand(mainWindow, Cmd::Card_GS, [mainWindow] { LossExecute(mainWindow, 1); });
    onCommand(mainWindow, Cmd::Card_CancalGS, [mainWindow] { LossExecute(mainWindow, 2); });
    onCommand(mainWindow, Cmd::HuanCard, [mainWindow] { HuanCardExecute(mainWindow); });
    onCommand(mainWindow, Cmd::M_Statistic, [mainWindow] {
        TFrm_Statistic dlg(mainWindow);
        dlg.exec();
    });
    onCommand(mainWindow, Cmd::Card_XF, [mainWindow] { Card_XFExecute(mainWindow); });
    onCommand(mainWindow, Cmd::CardPast, [mainWindow] { CardPastExecute(mainWindow); });
    onCommand(mainWindow, Cmd::M_CashPercent, [mainWindow] { showRatios(mainWindow); });
    onRatioCommand(mainWindow, Cmd::AddCent, &TFrm_CashPercent::AddCentExecute);
    onRatioCommand(mainWindow, Cmd::EditCent, &TFrm_CashPercent::EditCentExecute);
    onRatioCommand(mainWindow, Cmd::DelCent, &TFrm_CashPercent::DelCentExecute);
    onRatioCommand(mainWindow, Cmd::SaveCent, &TFrm_CashPercent::SaveCentExecute);
    onRatioCommand(mainWindow, Cmd::CancelCent, &TFrm_CashPercent::CancelCentExecute);

    // A stored-value card opens in the member editor only after its password
    // (or the Admin operator's).
    TFrm_StoreCard::setOpener(1, [](QWidget *parent) { members::OpenMemberEditor(parent); });
    // Purpose 2 matches the PasswordPurpose set in CardPastExecute.
    TFrm_StoreCard::setOpener(2, [](QWidget *parent) {
        TFrm_Past dlg(parent);
        dlg.exec();
    });
    // Editing a stored-value member goes through the password dialog with purpose 1, whose opener
    // above opens the member editor.
    members::setStoredValueEditGate([](QWidget *parent) {
        TFrm_StoreCard dlg(parent);
        dlg.PasswordPurpose = 1;
        dlg.exec();
    });
}

} // namespace transactions
