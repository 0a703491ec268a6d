-- Version 8: card numbers and goods codes are looked up as lower(trim(code)), so that
-- blanks and case never make another code; without an index on that expression every
-- look-up read the whole table (a card read at the till, each row of an import).
CREATE INDEX IF NOT EXISTS IX_Card_CodeKey ON T_Card (lower(trim(CardCode)));
CREATE INDEX IF NOT EXISTS IX_Goods_CodeKey ON T_Goods (lower(trim(GoodsCode)));
