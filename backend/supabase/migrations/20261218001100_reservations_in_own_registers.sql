-- A reservation names an account of the caller's own registers.
--
-- The insert policy of reserved_accounts checked the role, the branch and
-- the source only, so a booker or a branch could reserve any text: a number
-- of another branch's register (filed under its own branch, after which the
-- other branch's booker was refused that number for good), a number in no
-- register, or words. A reservation written by a device is now stored only
-- when its number has twelve digits, passes the check digit and lies in one
-- of the caller's branch's live account ranges (stray ranges count, as on
-- the device); the device refuses the same numbers before it sends them.
-- Refusals are 23514 (400) with the device's own Arabic text, and carry no
-- request value. The upload procedures, which run without a device caller,
-- are not held to it. An update that keeps the number passes, so rows stored
-- before this rule can still be taken over by a cost or withdrawn.

create function private.luhn_valid(digits text) returns boolean
language sql immutable set search_path = '' as $$
  select digits ~ '^[0-9]+$' and (
    select sum(case when (length(digits) - i) % 2 = 1
                    then (2 * substr(digits, i, 1)::int) - case when substr(digits, i, 1)::int > 4 then 9 else 0 end
                    else substr(digits, i, 1)::int end) % 10 = 0
    from generate_series(1, length(digits)) i)
$$;

create function private.in_branch_registers(account text, branch text) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (
    select 1 from public.account_ranges r
    where r.branch_id = branch and not r.deleted
      and r.prefix = left(account, 6)
      and r.from_serial <= substr(account, 7, 5)::bigint
      and r.to_serial >= substr(account, 7, 5)::bigint)
$$;

create function private.check_reservation() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if private.role_for_rows() not in ('branch', 'reader', 'auditor', 'booker') then
    return new; -- the server's own writes
  end if;
  if tg_op = 'UPDATE' and new.account_no is not distinct from old.account_no then
    return new;
  end if;
  if new.account_no !~ '^[0-9]{12}$' or not private.luhn_valid(new.account_no) then
    raise exception using errcode = '23514', message = 'رقم الحساب غير صحيح — تأكّد من أرقامه';
  end if;
  -- branch_id is the caller's own by now (the stamp trigger runs first).
  if not private.in_branch_registers(new.account_no, new.branch_id) then
    raise exception using errcode = '23514', message = 'الحساب غير موجود في سجلات ح.ط لفرعك';
  end if;
  return new;
end $$;

revoke execute on function private.luhn_valid(text) from public;
revoke execute on function private.in_branch_registers(text, text) from public;
revoke execute on function private.check_reservation() from public;

-- Named to run after keep_newer and stamp (same-event triggers run in name order).
create trigger valid_account before insert or update on public.reserved_accounts
  for each row execute function private.check_reservation();
