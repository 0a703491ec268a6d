-- Version 9: bill numbers come from a counter per day instead of the highest stored
-- number + 1, which gave a deleted bill's number to the next bill and made a list read
-- before the delete act on the new bill. A day's counter starts from the highest number
-- stored that day when its first bill of the version is taken. Journals of members
-- deleted before this version get the row that takes their card's last balance off
-- (written by the program after this step).
CREATE TABLE IF NOT EXISTS T_BillCounter (
  Prefix VARCHAR(30) COLLATE NOCASE PRIMARY KEY,
  LastNumber INTEGER NOT NULL DEFAULT 0
);
