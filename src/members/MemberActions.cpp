#include "MemberActions.h"

#include "ops/MemberRules.h"
#include "U_AddCard.h"
#include "U_Awoke.h"
#include "U_Card.h"
#include "U_CardType.h"
#include "U_S_Card.h"
#include "U_email.h"
#include "app/Actions.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "grid/DataGrid.h"
#include "grid/U_BatchEdit.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace members {

namespace {

std::function<void(QWidget *)> g_storedValueGate;

void refreshMemberList()
{
    if (TFrm_Card *list = FindChildForm<TFrm_Card>())
        list->N5Click();
    else if (TFrm_Data *dm = Frm_Data(); dm && dm->Qry_Card->isOpen())
        dm->Qry_Card->refresh();
}

// A member of the list as the delete question names it and the delete checks it.
struct Leaving
{
    qint64 userId = 0;
    Money balance; // as the list shows it: money, or uses on a count card
    QString name;  // "张三（卡号 S001）"
    QString left;  // what is left on the card, empty when nothing
};

Leaving leavingAt(DataSet *cards, int row)
{
    Leaving m;
    m.userId = cards->value(row, u"UserID"_s).toLongLong();
    m.balance = cards->money(row, u"Money"_s);
    m.name = cards->value(row, u"MemName"_s).toString().trimmed() + u"（卡号 "_s
             + cards->value(row, u"CardCode"_s).toString().trimmed() + u"）"_s;
    if (!m.balance.isZero())
        m.left = cards->value(row, u"NewCard"_s).toString() == KindCount
                     ? u"剩余 "_s + m.balance.toPlainString() + u" 次"_s
                     : u"余额 "_s + m.balance.toString(2) + u" 元"_s;
    return m;
}

// The question before members are deleted. Members with something left on their card
// are named with it, and the default answer is then No: the balance leaves with them.
bool confirmDelete(QWidget *parent, const QList<Leaving> &members)
{
    QStringList withBalance;
    for (const Leaving &m : members)
        if (!m.left.isEmpty())
            withBalance << m.name + u" "_s + m.left;
    const bool one = members.size() == 1;
    if (withBalance.isEmpty())
        return Prompt::yesNo(parent, u"警告"_s, one ? u"确定要删除这条会员记录吗！"_s : u"确定要删除这批会员记录吗！"_s,
                             Prompt::Icon::Warning);
    constexpr int Shown = 20;
    const qsizetype more = withBalance.size() - Shown;
    if (more > 0) {
        withBalance.resize(Shown);
        withBalance << u"……另有 %1 位会员的卡中也有余额"_s.arg(more);
    }
    const QString text = (one ? u"会员 "_s + withBalance.first() + u"。\n"_s
                              : u"下列会员的卡中还有余额：\n"_s + withBalance.join(u'\n') + u"\n"_s)
                         + u"删除后卡中余额随会员一起注销（记入余额流水），不能恢复。\n"_s
                         + (one ? u"确定要删除这个会员吗？"_s : u"确定要删除这批会员记录吗？"_s);
    return Prompt::yesNoDefaultNo(parent, u"警告"_s, text);
}

void onCommand(QWidget *mainWindow, CommandName name, std::function<void()> fn)
{
    Actions::onTrigger(name, mainWindow, std::move(fn));
}

void showCardLevels(QWidget *mainWindow)
{
    TFrm_CardType dlg(mainWindow);
    dlg.exec();
}

// The level commands work on the open card-level window; without one they open it,
// so the operator sees where the command applies (if the operator may open it).
void onLevelCommand(QWidget *mainWindow, CommandName name, void (TFrm_CardType::*handler)())
{
    onCommand(mainWindow, name, [mainWindow, handler] {
        if (TFrm_CardType *w = TFrm_CardType::instance())
            (w->*handler)();
        else if (Actions::permitted(Cmd::M_CardType))
            showCardLevels(mainWindow);
    });
}

} // namespace

void setStoredValueEditGate(std::function<void(QWidget *)> gate) { g_storedValueGate = std::move(gate); }

void AddCardExecute(QWidget *parent)
{
    TFrm_AddCard dlg(parent);
    dlg.AddMode = 1;
    dlg.exec();
}

bool OpenMemberEditor(QWidget *parent)
{
    TFrm_Data *dm = Frm_Data();
    if (!dm || !dm->Qry_Card->isOpen() || dm->Qry_Card->rowCount() == 0)
        return false;
    TFrm_AddCard dlg(parent);
    dlg.AddMode = 0;
    dlg.exec();
    return true;
}

void EditCardExecute(QWidget *parent)
{
    TFrm_Data *dm = Frm_Data();
    if (!dm || !dm->Qry_Card->isOpen() || dm->Qry_Card->rowCount() == 0 || dm->Qry_Card->currentRow() < 0) {
        Prompt::information(parent, u"提示"_s, u"没有要编辑的会员记录！"_s);
        return;
    }
    if (dm->Qry_Card->text(u"NewCard"_s) == KindStored && g_storedValueGate) {
        g_storedValueGate(parent);
        return;
    }
    OpenMemberEditor(parent);
}

void DelCardExecute(QWidget *parent)
{
    TFrm_Data *dm = Frm_Data();
    TFrm_Card *list = FindChildForm<TFrm_Card>();
    if (!list) {
        // The selection lives in the member list: open it rather than guess which member is meant.
        if (dm && dm->Qry_Card->isOpen() && dm->Qry_Card->rowCount() > 0 && ShowChildForm<TFrm_Card>())
            return;
        Prompt::information(parent, u"提示"_s, u"没有删除的记录！"_s);
        return;
    }
    DataSet *cards = dm->Qry_Card;
    if (!cards->isOpen() || cards->rowCount() == 0) {
        Prompt::information(parent, u"提示"_s, u"没有删除的记录！"_s);
        return;
    }
    // Keys and balances first: the rows move as members go.
    QList<int> rows = list->memberGrid()->selectedRows();
    if (rows.size() < 2)
        rows = {cards->currentRow()};
    QList<Leaving> members;
    for (int r : std::as_const(rows))
        members << leavingAt(cards, r);
    if (!confirmDelete(parent, members))
        return;
    Database &db = dm->ADOConnection1;
    for (const Leaving &m : std::as_const(members)) {
        QString error;
        if (!DeleteMember(db, m.userId, m.balance, Session::instance().CurrentOperator, &error))
            Prompt::show(parent, u"错误"_s, u"删除会员 "_s + m.name + u" 失败："_s + error, Prompt::Icon::Critical);
    }
    refreshMemberList();
}

void S_CardExecute(QWidget *parent)
{
    // The result is shown in the member list: open it first when it is closed.
    TFrm_Card *list = FindChildForm<TFrm_Card>();
    if (!list)
        list = ShowChildForm<TFrm_Card>();
    TFrm_S_Card dlg(parent);
    dlg.ListGrid = list ? list->memberGrid() : nullptr;
    dlg.exec();
}

void BatchEditExecute(QWidget *parent)
{
    // The selection lives in the member list: without it open there is nothing to move.
    TFrm_Card *list = FindChildForm<TFrm_Card>();
    if (!list) {
        ShowChildForm<TFrm_Card>();
        return;
    }
    TFrm_BatchEdit::open(parent, TFrm_BatchEdit::Mode::Members, list->memberGrid(), [] {
        if (TFrm_Card *l = FindChildForm<TFrm_Card>())
            l->FormShow();
    });
}

void installActions(QWidget *mainWindow)
{
    onCommand(mainWindow, Cmd::M_Card, [] { ShowChildForm<TFrm_Card>(); });
    onCommand(mainWindow, Cmd::AddCard, [mainWindow] { AddCardExecute(mainWindow); });
    onCommand(mainWindow, Cmd::EditCard, [mainWindow] { EditCardExecute(mainWindow); });
    onCommand(mainWindow, Cmd::DelCard, [mainWindow] { DelCardExecute(mainWindow); });
    onCommand(mainWindow, Cmd::S_Card, [mainWindow] { S_CardExecute(mainWindow); });
    onCommand(mainWindow, Cmd::BatchEdit, [mainWindow] { BatchEditExecute(mainWindow); });
    onCommand(mainWindow, Cmd::M_Awoke, [mainWindow] {
        TFrm_Awoke dlg(mainWindow);
        dlg.exec();
    });
    onCommand(mainWindow, Cmd::ExportEmail,
              [mainWindow] { TFrm_Email::open(mainWindow, TFrm_Email::Mode::Email, Frm_Data()->Qry_Card); });
    onCommand(mainWindow, Cmd::ExportMobile,
              [mainWindow] { TFrm_Email::open(mainWindow, TFrm_Email::Mode::Mobile, Frm_Data()->Qry_Card); });
    onCommand(mainWindow, Cmd::M_CardType, [mainWindow] { showCardLevels(mainWindow); });
    onLevelCommand(mainWindow, Cmd::AddCardType, &TFrm_CardType::AddCardTypeExecute);
    onLevelCommand(mainWindow, Cmd::EditCardType, &TFrm_CardType::EditCardTypeExecute);
    onLevelCommand(mainWindow, Cmd::DelCardType, &TFrm_CardType::DelCardTypeExecute);
    onLevelCommand(mainWindow, Cmd::SaveCardType, &TFrm_CardType::SaveCardTypeExecute);
    onLevelCommand(mainWindow, Cmd::CancelCardType, &TFrm_CardType::CancelCardTypeExecute);
}

} // namespace members
