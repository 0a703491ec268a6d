-- Indexes, views and the schema version: the same text on both backends, run after
-- the backend's own tables (sqlite/schema.sql or postgres/schema.sql) and before seed.sql.

-- Look-up indexes

CREATE UNIQUE INDEX UX_Card_CardCode ON T_Card (CardCode);
CREATE INDEX IX_Card_Category ON T_Card (Category);
CREATE INDEX IX_CardCash_UserID ON T_CardCash (UserID);
CREATE INDEX IX_CardCash_CardCode ON T_CardCash (CardCode);
-- A bill number is taken once: two workstations proposing the same number cannot both store it.
CREATE UNIQUE INDEX UX_CardCash_BillCode ON T_CardCash (BillCode);
CREATE INDEX IX_CardCashDetail_BillCode ON T_CardCashDetail (BillCode);
CREATE INDEX IX_Money_CardCode ON T_Money (CardCode);
CREATE INDEX IX_DHRecord_UserID ON T_DHRecord (UserID);
CREATE UNIQUE INDEX UX_Goods_GoodsCode ON T_Goods (GoodsCode);
CREATE UNIQUE INDEX UX_DHGoods_GoodsCode ON T_DHGoods (GoodsCode);
CREATE INDEX IX_Goods_GoodsType ON T_Goods (GoodsType);
CREATE INDEX IX_Admin_UserName ON Admin (UserName);
CREATE INDEX IX_UserAuthority_UserName ON T_UserAuthority (UserName);
CREATE INDEX IX_PartAuthority_PartName ON T_PartAuthority (PartName);
CREATE INDEX IX_FieldShow_TableName ON T_FieldShow (TableName);
-- Category codes are the key of their tables.
CREATE UNIQUE INDEX UX_MemCategory_code ON Mem_Category (code);
CREATE UNIQUE INDEX UX_GoodsCategory_code ON Goods_Category (code);
CREATE INDEX IX_CardLedger_CardCode ON T_CardLedger (CardCode);
-- Dates the lists, the statistics and the shift handover filter by, and the journal's
-- member key (a member's journal and the stored value of a kind of card are read by it).
CREATE INDEX IX_CardCash_CashDate ON T_CardCash (CashDate);
CREATE INDEX IX_CardCash_StoreTime ON T_CardCash (StoreTime);
CREATE INDEX IX_Money_xfdate ON T_Money (xfdate);
CREATE INDEX IX_Money_StoreTime ON T_Money (StoreTime);
CREATE INDEX IX_DHRecord_DHDate ON T_DHRecord (DHDate);
CREATE INDEX IX_CardLedger_UserID ON T_CardLedger (UserID);
-- Card numbers and goods codes are looked up without regard to case or surrounding
-- blanks (a card read at the till, a new member's or goods' code checked for use).
CREATE INDEX IX_Card_CodeKey ON T_Card (lower(trim(CardCode)));
CREATE INDEX IX_Goods_CodeKey ON T_Goods (lower(trim(GoodsCode)));

-- Views

-- One row per exchange with its member's columns.
CREATE VIEW S_DHRecord AS
SELECT
  r.UserID AS UserID,
  r.DHCent AS DHCent,
  r.DHDate AS DHDate,
  c.CardCode AS CardCode,
  r.GoodsCode AS GoodsCode,
  r.GoodsName AS GoodsName,
  r.DHNum AS DHNum,
  r.Cent AS Cent,
  c.MemName AS MemName,
  c.Sex AS Sex,
  c.tel AS tel,
  c.Mobile AS Mobile,
  c.CardLevel AS CardLevel,
  c.NewCard AS NewCard
FROM T_DHRecord r
JOIN T_Card c ON c.UserID = r.UserID;

-- The consumption summary with its members' columns; a summary row whose card is gone still shows.
CREATE VIEW V_Temp_MemCount AS
SELECT
  t.CardCode AS CardCode,
  t.CashMoney AS CashMoney,
  t.Cent AS Cent,
  t.F_Flag AS F_Flag,
  c.MemName AS MemName,
  c.Sex AS Sex,
  c.tel AS tel,
  c.Mobile AS Mobile,
  c.CardLevel AS CardLevel,
  c.NewCard AS NewCard,
  c.Category AS Category,
  c.Money AS Money
FROM T_Temp_MemCount t
LEFT JOIN T_Card c ON c.CardCode = t.CardCode;

INSERT INTO T_SchemaVersion (Version) VALUES (9);
