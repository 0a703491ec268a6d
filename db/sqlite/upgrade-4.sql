-- Version 4: members are found by the Pinyin initials of their name. The
-- program fills the key of the existing rows right after this step.
-- The program adds T_Card.NameKey itself where it is missing (SQLite has no
-- ADD COLUMN IF NOT EXISTS), then fills the keys.
-- Every member column has its caption row (not shown until the operator chooses it).
INSERT INTO T_FieldShow (TableName, Field, Name, Width, Show, ShowID, SumField, ShowButton, dotsize)
SELECT 'Card', 'NameKey', '拼音首字母', 88, 0, 35, 0, 0, 0
WHERE NOT EXISTS (SELECT 1 FROM T_FieldShow WHERE TableName = 'Card' AND Field = 'NameKey');
