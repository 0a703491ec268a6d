-- Version 7: indexes on the dates the lists, the statistics and the shift handover
-- filter by and on the journal's member key, and the bill view grouped per bill
-- instead of summing each bill's lines in a subquery of its own (same columns, same rows).
-- Dates the lists, the statistics and the shift handover filter by, and the journal's
-- member key (a member's journal and the stored value of a kind of card are read by it).
CREATE INDEX IF NOT EXISTS IX_CardCash_CashDate ON T_CardCash (CashDate);
CREATE INDEX IF NOT EXISTS IX_CardCash_StoreTime ON T_CardCash (StoreTime);
CREATE INDEX IF NOT EXISTS IX_Money_xfdate ON T_Money (xfdate);
CREATE INDEX IF NOT EXISTS IX_Money_StoreTime ON T_Money (StoreTime);
CREATE INDEX IF NOT EXISTS IX_DHRecord_DHDate ON T_DHRecord (DHDate);
CREATE INDEX IF NOT EXISTS IX_CardLedger_UserID ON T_CardLedger (UserID);

DROP VIEW IF EXISTS S_Cash;
-- One row per bill with its member's columns. Cent is the points the bill earned: the sum
-- of its lines' points for money bills; for count-card uses the header's Percent holds them.
-- The lines are joined and grouped per bill rather than summed in a subquery per bill, so
-- a period's bills are matched to their lines in one pass. The bill's own key and its
-- member's make each group one bill; the other grouped columns are the ones the program
-- filters by (date, member, bill number, card number): a condition on a grouped column is
-- applied to the tables under the view and reaches their indexes (SQLite's view groups
-- the text columns with a binary collation for that; the rows are the same).
CREATE VIEW S_Cash AS
SELECT
  cc.CashDate AS CashDate,
  cc.CashMoney AS CashMoney,
  CASE WHEN c.NewCard = '计次卡' THEN COALESCE(cc.Percent, 0)
       ELSE COALESCE(SUM(d.Cent), 0)
  END AS Cent,
  c.MemName AS MemName,
  c.CardCode AS CardCode,
  c.Sex AS Sex,
  c.CardLevel AS CardLevel,
  cc.F_User AS UserName,
  cc.Remark AS Remark,
  cc.Percent AS Percent,
  cc.BillCode AS BillCode,
  c.NewCard AS NewCard,
  cc.UserID AS UserID,
  cc.ssMoney AS ssMoney,
  cc.ykMoney AS ykMoney,
  cc.Money AS Money,
  cc.Time AS Time,
  c.tel AS tel,
  c.Mobile AS Mobile,
  c.Category AS Category
FROM T_CardCash cc
JOIN T_Card c ON c.UserID = cc.UserID
LEFT JOIN T_CardCashDetail d ON d.BillCode = cc.BillCode
GROUP BY cc.CashID, c.UserID, cc.CashDate, cc.UserID, cc.BillCode, c.CardCode;
